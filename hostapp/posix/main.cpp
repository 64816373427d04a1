// opalsong: the host program on Linux. Loads foo_opalsong.so as the player would and drives
// it from the command line; or, started by a scan, serves as one of its worker processes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <vector>

#include "hostapp/commands/program.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/posix/worker_side.h"

namespace {

// A standard descriptor that the caller closed (">&-") is taken by /dev/null opened for
// reading, so that no file the program opens gets its number: writes to a closed standard
// output still fail (EBADF) and are reported, as they would have been.
void HoldClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardDescriptors();
  // The user's locale for characters and messages; numbers are written as they are read,
  // with a point, in every locale.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (IsWorkerCommandLine(args)) return ServeWorkerRequests(args);
  const int status = RunOpalsong(args);
  // Stopped because the reader of our output left: now that what the run staged is gone, the
  // program ends by that signal, as it would have without the watch.
  if (StopIsReaderGone()) {
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  return status;
}

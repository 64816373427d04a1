// opalsong: the host program on Linux. Loads foo_opalsong.so as the player would and drives
// it from the command line; or, started by a scan, serves as one of its worker processes.
#include <clocale>
#include <string>
#include <vector>

#include "hostapp/commands/program.h"
#include "hostapp/posix/worker_side.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (IsWorkerCommandLine(args)) return ServeWorkerRequests(args);
  return RunOpalsong(args);
}

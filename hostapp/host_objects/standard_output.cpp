#include "hostapp/host_objects/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/status_line.h"

namespace {

int first_error = 0;  // errno of the first write that failed, 0 while none has

// Keeps the reason for a failure that `failed` reports, when it is the first.
void Note(bool failed) {
  if (failed && first_error == 0) first_error = errno != 0 ? errno : EIO;
}

}  // namespace

void PrintOut(const std::string& text) {
  // Into a file or a pipe the bytes go as they are; on a terminal, without its sequences.
  static const bool terminal = IsTerminal(stdout);
  const std::string shown = terminal ? TerminalSafe(text) : text;
  errno = 0;
  Note(std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size());
}

bool FlushStandardOutput() {
  errno = 0;
  Note(std::fflush(stdout) != 0 || std::ferror(stdout));
  return first_error == 0;
}

std::string FinishStandardOutput() {
  FlushStandardOutput();
  errno = 0;
  Note(std::fclose(stdout) != 0);
  return first_error != 0 ? std::strerror(first_error) : std::string();
}

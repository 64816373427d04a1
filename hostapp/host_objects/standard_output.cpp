#include "hostapp/host_objects/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int first_error = 0;  // errno of the first write that failed, 0 while none has

// Keeps the reason for a failure that `failed` reports, when it is the first.
void Note(bool failed) {
  if (failed && first_error == 0) first_error = errno != 0 ? errno : EIO;
}

}  // namespace

void PrintOut(const std::string& text) {
  errno = 0;
  Note(std::fwrite(text.data(), 1, text.size(), stdout) != text.size());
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

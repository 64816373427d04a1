// Reading and writing through file descriptors, for the Linux host's files and pipes.
#pragma once

#include <fcntl.h>

#include <string>

// Opening a file to read: a pipe's open would wait for a writer, and with O_NONBLOCK it does
// not (the file is then refused as no regular file; on one, the flag changes nothing).
constexpr int kReadOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// Writes all of `bytes` to `fd`, going on after interruptions; false on error.
bool WriteFully(int fd, const std::string& bytes);

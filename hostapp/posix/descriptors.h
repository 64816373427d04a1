// Writing through file descriptors, for the Linux host's files and pipes.
#pragma once

#include <string>

// Writes all of `bytes` to `fd`, going on after interruptions; false on error.
bool WriteFully(int fd, const std::string& bytes);

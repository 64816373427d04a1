// Writing through file descriptors, for the Linux host's files and pipes.
#pragma once

#include <string>

// Writes all of `bytes` to `fd`, going on after interruptions; false on error.
bool WriteFully(int fd, const std::string& bytes);

// Creates a new, empty file beside `path` (its name is `path` and a unique ending), open for
// writing, readable by its owner alone when `private_file`, else with the usual permissions
// under the umask. Answers its descriptor and sets `temp_path`, or answers -1 with errno set.
int CreateFileBeside(const std::string& path, bool private_file, std::string* temp_path);

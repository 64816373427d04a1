// Writing a whole file safely: into a new file beside it, flushed, then renamed over the old
// one, so that readers see the old content or the new, never a part.
#pragma once

#include <string>

// Writes all of `bytes` to `fd`, going on after interruptions; false on error.
bool WriteFully(int fd, const std::string& bytes);

// Replaces `path` with `bytes`. `private_file` makes it readable by its owner only (else
// the usual permissions under the umask). False, with `problem` set, when it cannot; the
// old file is then untouched and no new file is left.
bool ReplaceFile(const std::string& path, const std::string& bytes, bool private_file,
                 std::string* problem);

// Creates a new, empty file beside `path` (its name is `path` and a unique ending), open for
// writing, with the permissions ReplaceFile gives. Answers its descriptor and sets
// `temp_path`, or answers -1 with errno set.
int CreateFileBeside(const std::string& path, bool private_file, std::string* temp_path);

// Writing a whole file safely: into a new file beside it, flushed, then renamed over the old
// one, so that readers see the old content or the new, never a part.
#pragma once

#include <string>

// Writes all of `bytes` to `fd`, going on after interruptions; false on error.
bool WriteFully(int fd, const std::string& bytes);

// One replacement of a file, begun before its content is known so that a path that cannot
// be written is found before the work: the new file is created at once and renamed over the
// old one by Commit. Destroyed before that, it removes the new file and the old one stays.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new file beside `path`. False, with `problem` set, when it cannot.
  bool Begin(const std::string& path, bool private_file, std::string* problem);
  // Writes `bytes` into the new file, flushes it and renames it over the old one. False,
  // with `problem` set, when any step fails; the old file is then untouched.
  bool Commit(const std::string& bytes, std::string* problem);

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// Replaces `path` with `bytes`. `private_file` makes it readable by its owner only (else
// the usual permissions under the umask). False, with `problem` set, when it cannot; the
// old file is then untouched and no new file is left.
bool ReplaceFile(const std::string& path, const std::string& bytes, bool private_file,
                 std::string* problem);

// Creates a new, empty file beside `path` (its name is `path` and a unique ending), open for
// writing, with the permissions ReplaceFile gives. Answers its descriptor and sets
// `temp_path`, or answers -1 with errno set.
int CreateFileBeside(const std::string& path, bool private_file, std::string* temp_path);

/*
 * Replaces a file by filling a temporary one in the same folder and renaming it over the target,
 * which rename does in one step within a file system. Begin must succeed before Commit; fd_ and
 * temp_ record what the destructor still has to close and unlink.
 */
#include "hostapp/host_objects/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The umask can only be read by setting it, so it is zero for a moment, for the whole process.
mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

bool WriteFully(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int CreateFileBeside(const std::string& path, bool private_file, std::string* temp_path) {
  std::string temp = path + ".part-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return -1;
  // mkstemp creates the file for its owner alone; under umask 022 this widens it to 0644.
  if (!private_file) fchmod(fd, 0666 & ~CurrentUmask());
  *temp_path = temp;
  return fd;
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool FileReplacement::Begin(const std::string& path, bool private_file, std::string* problem) {
  path_ = path;
  fd_ = CreateFileBeside(path, private_file, &temp_);
  if (fd_ < 0) {
    *problem = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool FileReplacement::Commit(const std::string& bytes, std::string* problem) {
  // Flushed before the rename, so the name never points at content not yet written out.
  bool written = WriteFully(fd_, bytes) && fsync(fd_) == 0;
  // Saved because the close below may overwrite errno.
  int saved_errno = errno;
  if (close(fd_) != 0 && written) {
    written = false;
    saved_errno = errno;
  }
  fd_ = -1;
  if (written && rename(temp_.c_str(), path_.c_str()) != 0) {
    written = false;
    saved_errno = errno;
  }
  if (!written) {
    *problem = "cannot write " + path_ + ": " + strerror(saved_errno);
    return false;
  }
  // The temporary name is gone after the rename; emptied so the destructor unlinks nothing.
  temp_.clear();
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, bool private_file,
                 std::string* problem) {
  FileReplacement replacement;
  return replacement.Begin(path, private_file, problem) && replacement.Commit(bytes, problem);
}

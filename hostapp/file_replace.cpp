/*
 * Replaces a file through a temporary one in the same folder, since rename cannot cross file
 * systems. The bytes are written, synced and closed before the rename, and a failure after
 * creation unlinks the temporary file.
 */
#include "hostapp/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

mode_t CurrentUmask() {
  // POSIX umask reports the mask only while setting it, so a second call puts the old one back.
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
  // mkstemp creates the file with mode 0600, which a private file keeps; otherwise a umask of 022
  // gives 0644.
  if (!private_file) fchmod(fd, 0666 & ~CurrentUmask());
  *temp_path = temp;
  return fd;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, bool private_file,
                 std::string* problem) {
  std::string temp;
  int fd = CreateFileBeside(path, private_file, &temp);
  if (fd < 0) {
    *problem = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  bool written = WriteFully(fd, bytes) && fsync(fd) == 0;
  // Kept here because close and unlink may overwrite errno before the message is built.
  int saved_errno = errno;
  if (close(fd) != 0 && written) {
    written = false;
    saved_errno = errno;
  }
  if (written && rename(temp.c_str(), path.c_str()) != 0) {
    written = false;
    saved_errno = errno;
  }
  if (!written) {
    unlink(temp.c_str());
    *problem = "cannot write " + path + ": " + strerror(saved_errno);
  }
  return written;
}

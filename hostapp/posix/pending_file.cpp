#include "hostapp/posix/pending_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Links past this many are taken as a loop, as the kernel takes them (ELOOP).
constexpr int kMostLinks = 40;

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The folder part of `path`, for a call that needs a folder by name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with the symbolic links of its last component followed to the name they lead to,
// which need not exist yet (a dangling link is written through too, as a shell's ">" does).
bool FollowLinks(std::string path, std::string* target) {
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = path;  // anything else that stands in the way is found by the create
      return true;
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0) return false;
    if (static_cast<size_t>(n) == sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(link, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  errno = ELOOP;
  return false;
}

// "/proc/self/fd/N": the name through which a file without one is linked into a folder (a
// link from the descriptor itself, AT_EMPTY_PATH, needs a privilege).
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links the open file `fd` to a new name beside `target`, PATH.part-XXXXXX; false with
// errno set when no free name is found.
bool LinkBeside(int fd, const std::string& target, std::string* name) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != sizeof random) return false;
    std::string candidate = target + ".part-";
    for (unsigned char r : random) candidate += kLetters[r % (sizeof kLetters - 1)];
    if (linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, candidate.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      *name = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

PendingFile::~PendingFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool PendingFile::Create(const std::string& path, bool private_file) {
  if (!FollowLinks(path, &target_)) return false;
  // One that replaces a file keeps its permissions (a playlist shared with a group stays
  // writable by it); a new one gets the usual under the umask.
  struct stat old;
  const bool replaces = !private_file && stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = private_file ? 0600 : 0666;
  if (access("/proc/self/fd", F_OK) == 0) {
    fd_ = open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // A file system (or kernel) without unnamed files says so in one of these ways.
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  if (fd_ < 0) {
    temp_ = target_ + ".part-XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      temp_.clear();
      return false;
    }
    if (!private_file) fchmod(fd_, mode & ~CurrentUmask());
  }
  if (replaces) fchmod(fd_, old.st_mode & 0777);
  return true;
}

bool PendingFile::Place() {
  const int fd = fd_;
  fd_ = -1;
  bool placed = fsync(fd) == 0;
  if (!temp_.empty()) {
    // A named file is closed first, so that a close reporting a late write error keeps the
    // old file.
    placed = close(fd) == 0 && placed && rename(temp_.c_str(), target_.c_str()) == 0;
  } else {
    // A file without a name is linked through its descriptor, so it is closed only after
    // that (a close that fails still fails the whole, though the file is then in place). A
    // link makes only new names: over an existing file it goes to a name of its own, renamed
    // over the old file at once. A kill between those two calls is the one moment that leaves
    // a whole new file under that name.
    placed = placed && linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, target_.c_str(),
                              AT_SYMLINK_FOLLOW) == 0;
    if (!placed && errno == EEXIST)
      placed = LinkBeside(fd, target_, &temp_) && rename(temp_.c_str(), target_.c_str()) == 0;
    const int saved = errno;
    const bool closed = close(fd) == 0;
    if (!placed) errno = saved;
    placed = placed && closed;
  }
  if (placed) temp_.clear();
  return placed;
}

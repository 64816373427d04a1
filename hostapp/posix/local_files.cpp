// Local files, folders and paths through POSIX calls.
#include "hostapp/host_objects/local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hostapp/posix/descriptors.h"
#include "hostapp/posix/pending_file.h"

namespace {

// Gives the host its access to names, folders and whole files on disk, with failures told by the
// result and often by a message made from errno. A replacement starts in Begin, which creates a
// pending file, and ends in Commit, which writes the bytes and puts the file in place. Files to be
// read are opened without blocking and refused unless they are regular. AbsoluteLocalPath and
// LocalPathFrom work on the text of a path and ask the system only for the current folder. No
// state is kept between calls.
constexpr char kStoreName[] = "/opalsong/settings.bin";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // Without HOME, or with an empty one, the user database decides, and the root folder is the last
  // resort.
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "/";
}

// Owns the pending file between Begin and Commit. Destroyed without a commit, it lets
// PendingFile's destructor close and remove what was staged. A commit works once at most, since
// Place gives up the descriptor.
class PosixReplacement final : public FileReplacement {
 public:
  PosixReplacement(std::string path, std::unique_ptr<PendingFile> file)
      : path_(std::move(path)), file_(std::move(file)) {}

  bool Commit(const std::string& bytes, std::string* problem) override {
    // The order matters: Place runs only after every byte was written, so a short write leaves the
    // old file as it was.
    if (WriteFully(file_->Descriptor(), bytes) && file_->Place()) return true;
    *problem = "cannot write " + path_ + ": " + strerror(errno);
    return false;
  }

 private:
  std::string path_;
  std::unique_ptr<PendingFile> file_;
};

// Adds the regular files below `root`/`relative` (relative to `root`).
bool ListInto(const std::string& root, const std::string& relative, std::vector<std::string>* files,
              std::vector<std::string>* unreadable) {
  std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  // Only a folder that cannot be opened gives false. The caller one level up then adds it to
  // `unreadable` and goes on, while for the root the false reaches the caller of ListFolderFiles.
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string child = relative.empty() ? name : relative + "/" + name;
    std::string full = root + "/" + child;
    // The entry's own type spares two stats per file; links and unknown types still need them.
    if (entry->d_type == DT_REG) {
      files->push_back(child);
      continue;
    }
    struct stat link_st, st;
    if (entry->d_type == DT_DIR) {
      // Only the mode is read below, so setting it stands in for the lstat.
      link_st.st_mode = S_IFDIR;
    } else if (lstat(full.c_str(), &link_st) != 0) {
      continue;
    }
    // The mode is the entry's own, not that of a link's target, so a link to a folder is not
    // entered and a loop of links cannot recurse without end. A link to a regular file is listed
    // by the branch below.
    if (S_ISDIR(link_st.st_mode)) {
      if (!ListInto(root, child, files, unreadable)) unreadable->push_back(full);
    } else if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      files->push_back(child);
    }
  }
  closedir(dir);
  return true;
}

}  // namespace

const char kLocalPathSeparator = '/';

bool IsLocalPathSeparator(char c) { return c == '/'; }

// A write may take only part of the bytes: if 4096 of 10000 are taken, the next call starts at
// offset 4096 with 5904 left. Empty `bytes` succeed without a write.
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

std::unique_ptr<FileReplacement> FileReplacement::Begin(const std::string& path,
                                                        bool private_file, std::string* problem) {
  // The pending file is created here, before there are bytes to write, so a folder that refuses
  // new files is reported at the start.
  auto file = std::make_unique<PendingFile>();
  if (!file->Create(path, private_file)) {
    *problem = "cannot write " + path + ": " + strerror(errno);
    return nullptr;
  }
  return std::make_unique<PosixReplacement>(path, std::move(file));
}

// Splits the path at each slash and joins the parts again without empty ones and ".": in /home,
// "a//b/./c" becomes "/home/a/b/c". Parts named ".." stay, because dropping them as text could
// lead elsewhere when the folder before them is a link.
std::string AbsoluteLocalPath(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
    whole = std::string(cwd.data()) + "/" + whole;
  }
  std::string clean;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string part = whole.substr(start, end - start);
    if (!part.empty() && part != ".") clean += "/" + part;
    start = end + 1;
  }
  return clean.empty() ? "/" : clean;
}

std::string LocalPathFrom(const std::string& folder, const std::string& path) {
  // An empty `path` gives the folder itself, as the trailing slash is dropped.
  return AbsoluteLocalPath(!path.empty() && path[0] == '/' ? path : folder + "/" + path);
}

std::string LocalFileProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "no such file"
                                               : std::string("cannot be read: ") + strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "is not a file";
  // The open tests whether this user may read the file, which stat does not tell.
  int fd = open(path.c_str(), kReadOpenFlags);
  if (fd < 0) return std::string("cannot be read: ") + strerror(errno);
  close(fd);
  return std::string();
}

// `problem` is set only when stat fails for a reason other than a missing path; a device or a pipe
// gives kOther and leaves it untouched.
LocalKind LocalKindOf(const std::string& path, std::string* problem) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return LocalKind::kMissing;
    *problem = strerror(errno);
    return LocalKind::kOther;
  }
  if (S_ISDIR(st.st_mode)) return LocalKind::kFolder;
  return S_ISREG(st.st_mode) ? LocalKind::kFile : LocalKind::kOther;
}

bool ReadLocalFile(const std::string& path, std::string* bytes, bool* missing,
                   std::string* problem) {
  *missing = false;
  bytes->clear();
  int fd = open(path.c_str(), kReadOpenFlags);
  if (fd < 0) {
    *missing = errno == ENOENT;
    if (!*missing) *problem = std::string("cannot be read: ") + strerror(errno);
    return false;
  }
  struct stat st;
  // Checked on the open descriptor, so the answer holds for the very file that is read below, even
  // if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *problem = "is not a file";
    return false;
  }
  char block[4096];
  while (true) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = std::string("cannot be read: ") + strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(block, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool ListFolderFiles(const std::string& folder, std::vector<std::string>* files,
                     std::vector<std::string>* unreadable) {
  return ListInto(folder, "", files, unreadable);
}

bool MakeFolders(const std::string& folder, std::string* problem) {
  // Makes each leading part in turn: "/a/b" gives "/a" at 2 and "/a/b" at 4. Starting at 1 skips
  // the root's slash, which would give an empty name.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *problem = "cannot create the folder " + folder + ": " + strerror(errno);
      return false;
    }
  }
  return true;
}

bool MoveLocalFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool MakeTemporaryFolder(const std::string& prefix, std::string* folder, std::string* problem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp overwrites the six X's inside `path` itself, so afterwards it holds the real name.
  if (!mkdtemp(path.data())) {
    *problem = "cannot make a folder in " + path.substr(0, path.rfind('/')) + ": " +
               strerror(errno);
    return false;
  }
  *folder = path;
  return true;
}

bool RemoveLocalFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveLocalFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

std::string DefaultSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, so the settings do not depend on the current folder.
  std::string base = config && config[0] == '/' ? config : HomeFolder() + "/.config";
  return base + kStoreName;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

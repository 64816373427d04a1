#include "hostapp/host_objects/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hostapp/host_objects/file_replace.h"
#include "settings/settings_stream.h"

namespace {

constexpr char kStoreName[] = "/opalsong/settings.bin";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "/";
}

// Creates every missing folder of `folder` (mode 0700 for the new ones).
bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string DefaultSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config && config[0] == '/' ? config : HomeFolder() + "/.config";
  return base + kStoreName;
}

bool SettingsStore::Load(const std::string& path, std::string* problem) {
  path_ = path;
  bytes_.clear();
  damage_.clear();
  exists_ = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *problem = "the settings store " + path + " cannot be read: " + strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *problem = "the settings store " + path + " is not a file";
    return false;
  }
  char block[4096];
  while (true) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = "the settings store " + path + " cannot be read: " + strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes_.append(block, static_cast<size_t>(n));
  }
  close(fd);
  exists_ = true;
  damage_ = SettingsStreamDamage(bytes_);
  return true;
}

bool SettingsStore::Save(const std::string& bytes, std::string* problem) {
  size_t slash = path_.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path_.substr(0, slash))) {
    *problem = "cannot create the folder " + path_.substr(0, slash) + ": " + strerror(errno);
    return false;
  }
  if (exists_ && !damage_.empty()) rename(path_.c_str(), (path_ + ".damaged").c_str());
  if (!ReplaceFile(path_, bytes, true, problem)) return false;
  bytes_ = bytes;
  damage_.clear();
  exists_ = true;
  return true;
}

#include "hostapp/host_objects/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hostapp/host_objects/file_replace.h"

namespace {

constexpr char kStoreName[] = "/opalsong/settings.bin";
constexpr uint32_t kValueSize = 4;

uint32_t ReadLe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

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

std::string SettingsStreamDamage(const std::string& bytes) {
  if (bytes.empty()) return "it is empty";
  size_t at = 0;
  for (int entry = 1; at < bytes.size(); ++entry) {
    std::string which = "entry " + std::to_string(entry);
    if (bytes.size() - at < 4) return which + " is cut off";
    uint32_t key_length = ReadLe32(bytes, at);
    at += 4;
    if (bytes.size() - at < key_length) return which + " is cut off in its key";
    at += key_length;
    if (bytes.size() - at < 4) return which + " is cut off before its value";
    uint32_t value_size = ReadLe32(bytes, at);
    at += 4;
    if (bytes.size() - at < value_size) return which + " is cut off in its value";
    if (value_size != kValueSize)
      return which + " has a value of " + std::to_string(value_size) + " bytes, not 4";
    at += value_size;
  }
  return std::string();
}

std::string SettingsStreamWith(const std::string& stream, const std::string& key,
                               int32_t value) {
  std::string out;
  bool found = false;
  size_t at = 0;
  while (stream.size() - at >= 4) {
    const size_t entry = at;
    uint32_t key_length = ReadLe32(stream, at);
    if (stream.size() - at - 4 < static_cast<size_t>(key_length) + 4) break;
    const std::string entry_key = stream.substr(at + 4, key_length);
    at += 4 + key_length;
    uint32_t value_size = ReadLe32(stream, at);
    at += 4;
    if (stream.size() - at < value_size) break;
    at += value_size;
    if (entry_key == key) {
      out += Le32(key_length) + key + Le32(kValueSize) + Le32(static_cast<uint32_t>(value));
      found = true;
    } else {
      out += stream.substr(entry, at - entry);
    }
  }
  // What follows the last whole entry is dropped: the new entry must be readable after it.
  if (!found)
    out += Le32(static_cast<uint32_t>(key.size())) + key + Le32(kValueSize) +
           Le32(static_cast<uint32_t>(value));
  return out;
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

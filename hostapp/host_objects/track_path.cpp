#include "hostapp/host_objects/track_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "hostapp/host_objects/archive_files.h"

namespace {

constexpr char kFileScheme[] = "file://";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file URL's path: percent escapes decoded, a "localhost" authority dropped.
std::string FileUrlPath(const std::string& rest) {
  std::string path = rest.compare(0, 10, "localhost/") == 0 ? rest.substr(9) : rest;
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
        HexValue(path[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}

// A member name as archives list it: '/' between folders, no leading "./" or '/'.
std::string NormalMemberName(std::string member) {
  for (char& c : member)
    if (c == '\\') c = '/';
  while (true) {
    if (member.compare(0, 2, "./") == 0) {
      member.erase(0, 2);
    } else if (!member.empty() && member[0] == '/') {
      member.erase(0, 1);
    } else {
      break;
    }
  }
  return member;
}

}  // namespace

std::string TrackPath::Name() const {
  const std::string& whole = IsMember() ? member : full;
  size_t slash = whole.rfind('/');
  return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

std::string TrackPath::Extension() const {
  std::string name = Name();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string AbsoluteLocalPath(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
    whole = std::string(cwd.data()) + "/" + whole;
  }
  // Drop "." components and empty ones; ".." stays, since a symbolic link may precede it.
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

TrackPath MakeTrackPath(const std::string& typed) {
  std::string text = typed;
  if (text.compare(0, sizeof kFileScheme - 1, kFileScheme) == 0)
    text = FileUrlPath(text.substr(sizeof kFileScheme - 1));
  size_t bar = text.find('|');
  if (bar == std::string::npos) {
    TrackPath path;
    path.full = AbsoluteLocalPath(text);
    return path;
  }
  return MemberTrackPath(AbsoluteLocalPath(text.substr(0, bar)), text.substr(bar + 1));
}

TrackPath MemberTrackPath(const std::string& archive, const std::string& member) {
  TrackPath path;
  path.archive = archive;
  path.member = NormalMemberName(member);
  path.full = path.archive + "|" + path.member;
  return path;
}

std::string TrackProblem(const TrackPath& path) {
  const std::string& local = path.LocalFile();
  struct stat st;
  if (stat(local.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "no such file"
                                               : std::string("cannot be read: ") + strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  int fd = open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be read: ") + strerror(errno);
  close(fd);
  if (!path.IsMember()) return std::string();
  std::string bytes;
  std::string problem;
  ReadArchiveMember(path.archive, path.member, &bytes, &problem);
  return problem;
}

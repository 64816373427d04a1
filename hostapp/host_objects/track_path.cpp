/*
 * Converts between what a user types, file URLs and the paths handed to the component.
 * MakeTrackPath strips and decodes a URL first, then splits at the first '|' and makes the local
 * part absolute. MakeTrackPath itself never fails: a URL of another machine passes through
 * unchanged, and PathTextProblem, which TrackProblem runs before touching the disk, turns it into
 * a message.
 */
#include "hostapp/host_objects/track_path.h"

#include <cstring>

#include "hostapp/host_objects/archives.h"
#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/local_files.h"

namespace {

constexpr char kFileScheme[] = "file://";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file URL's path (what follows its authority) with its percent escapes decoded.
std::string FileUrlPath(const std::string& path) {
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    // Only a '%' with two hex digits after it is an escape: "%7C" gives 7 * 16 + 12 = 124, the '|'
    // character. A cut-off or malformed one, as in "100%", stays as it is.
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

// Whether a file URL's authority names a machine; "C:\music\a.d00", as a Windows player
// may write after "file://", names none.
bool IsHostName(const std::string& authority) {
  if (authority.empty()) return false;
  for (char c : authority)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.'))
      return false;
  return true;
}

// A member name as archives list it: '/' between folders, no leading "./" or '/'.
std::string NormalMemberName(std::string member) {
  for (char& c : member)
    if (c == '\\') c = '/';
  // Removing one prefix can uncover another, hence the loop: ".//./a" becomes "/./a", "./a" and
  // finally "a". A leading "../" is not touched.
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
  if (IsMember()) {
    const size_t slash = member.rfind('/');
    return slash == std::string::npos ? member : member.substr(slash + 1);
  }
  size_t start = full.size();
  while (start > 0 && !IsLocalPathSeparator(full[start - 1])) --start;
  return full.substr(start);
}

std::string TrackPath::Extension() const {
  std::string name = Name();
  // A name ending in a dot gives an empty extension, just like a name without one.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

TrackPath MakeTrackPath(const std::string& typed) {
  std::string text = typed;
  if (StartsWithNoCase(text, kFileScheme)) {
    const std::string rest = text.substr(sizeof kFileScheme - 1);
    // Without a '/' the whole rest is taken as the authority; the colon and backslashes of a
    // Windows path then make IsHostName reject it.
    const std::string authority = rest.substr(0, rest.find('/'));
    const bool here = AsciiLower(authority) == "localhost";
    if (!here && IsHostName(authority)) {
      TrackPath path;
      path.full = typed;  // another machine's file, which PathTextProblem refuses
      return path;
    }
    // Only "localhost" is cut off. Otherwise the authority is either empty or the start of a
    // Windows path, which has to stay.
    text = FileUrlPath(here ? rest.substr(authority.size()) : rest);
  }
  // The split comes after decoding, so a "%7C" in a URL separates archive and member too.
  size_t bar = text.find('|');
  if (bar == std::string::npos) {
    TrackPath path;
    path.full = AbsoluteLocalPath(text);
    return path;
  }
  return MemberTrackPath(AbsoluteLocalPath(text.substr(0, bar)), text.substr(bar + 1));
}

std::string FileUrlOf(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = kFileScheme;
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    // strchr also matches the terminating NUL of its string, so a NUL byte is excluded first and
    // comes out as "%00".
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      (c != '\0' && std::strchr("-._~/\\|:", c) != nullptr);
    if (kept) {
      url += c;
    } else {
      url += '%';
      // The index comes from the unsigned value: byte 0xE9 gives 14 and 9, "%E9", where a negative
      // char would index outside the table.
      url += kHex[u >> 4];
      url += kHex[u & 15];
    }
  }
  return url;
}

TrackPath MemberTrackPath(const std::string& archive, const std::string& member) {
  TrackPath path;
  path.archive = archive;
  path.member = NormalMemberName(member);
  path.full = path.archive + "|" + path.member;
  return path;
}

std::string PathTextProblem(const TrackPath& path) {
  if (path.full.find('\0') != std::string::npos) return "holds a NUL byte, which no file name can";
  // A local path is absolute here: only a file URL of another machine keeps its scheme.
  if (StartsWithNoCase(path.full, kFileScheme))
    return "not a local file (its URL names another machine)";
  return std::string();
}

std::string TrackProblem(const TrackPath& path) {
  std::string text_problem = PathTextProblem(path);
  if (!text_problem.empty()) return text_problem;
  if (!path.IsMember()) return LocalFileProblem(path.full);
  std::string problem = ArchiveProblem(path.archive);
  if (!problem.empty()) return problem;
  // The member is read only to learn whether it can be; its bytes are dropped and the problem text
  // is the answer.
  std::string bytes;
  ReadArchiveMember(path.archive, path.member, &bytes, &problem);
  return problem;
}

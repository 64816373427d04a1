/*
 * Turns the bytes of a playlist into entries, and an entry's location into a track path.
 * ParsePlaylist splits the bytes into UTF-8 lines and passes them to the M3U or the PLS parser.
 * Both number lines from 1 by their place in that list, so TextLines must keep blank lines.
 * ResolvePlaylistLocation is a separate step, which the caller takes with the playlist's folder.
 */
#include "hostapp/scan/playlist_files.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/local_files.h"
#include "platform/ansi_text.h"

namespace {

constexpr char kExtinf[] = "#EXTINF:";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number from 0 up made of digits alone, or -1.
int32_t WholeNumber(const std::string& text) {
  // Ten digits are enough for INT32_MAX and cannot overflow the long long; 2147483648 gets through
  // the loop and is refused at the end.
  if (text.empty() || text.size() > 10) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or points past U+10FFFF.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t more = 0;
    // Four leads narrow this range: after E0 or F0 a lower byte would be an overlong form, after
    // ED a higher one a surrogate, after F4 a higher one a point past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead < 0x80) {
      more = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is malformed; the check also keeps the loop below
    // inside the string.
    if (i + more >= text.size() && more > 0) return false;
    for (size_t k = 1; k <= more; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += more + 1;
  }
  return true;
}

// The lines of `bytes` (ended by LF, CR LF or CR), without a leading byte-order mark, each
// in UTF-8: a line that is not is read in the ANSI code page where the format allows it.
std::vector<std::string> TextLines(const std::string& bytes, PlaylistFormat format) {
  std::vector<std::string> lines;
  const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string line;
  auto finish = [&] {
    if (format != PlaylistFormat::kM3u8 && !IsUtf8(line)) line = AnsiToUtf8(line.c_str());
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = start; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      // CR LF is one ending; counted as two, it would add an empty line and shift the line numbers
      // after it.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      finish();
    } else {
      line += c;
    }
  }
  // Takes a last line that has no ending; a file that does end in one gets no extra empty line.
  if (!line.empty()) finish();
  return lines;
}

// K of an "#EXTINF" title that ends in " [K/N]" with 1 <= K <= N, the scan's older form of
// naming a subsong; kNoSubsongNamed for any other title.
int32_t SubsongOfTitle(const std::string& title) {
  if (title.size() < 5 || title.back() != ']') return kNoSubsongNamed;
  const size_t open = title.rfind('[');
  if (open == std::string::npos || open == 0 || title[open - 1] != ' ') return kNoSubsongNamed;
  // For "Song [2/5]" the bracket is at 5 and the size is 10, so the 3 characters "2/5" are taken
  // and the answer is 2.
  const std::string inside = title.substr(open + 1, title.size() - open - 2);
  const size_t slash = inside.find('/');
  if (slash == std::string::npos) return kNoSubsongNamed;
  const int32_t k = WholeNumber(inside.substr(0, slash));
  const int32_t n = WholeNumber(inside.substr(slash + 1));
  // Also refuses parts that are no number: WholeNumber gives -1 for them, which fails one of the
  // two comparisons.
  return k >= 1 && k <= n ? k : kNoSubsongNamed;
}

std::vector<PlaylistLine> ParseM3u(const std::vector<std::string>& lines) {
  std::vector<PlaylistLine> entries;
  int32_t directive = kNoSubsongNamed;  // from kSubsongLine, for the next entry
  int32_t titled = kNoSubsongNamed;     // from the "#EXTINF" title's "[K/N]"
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (line.empty()) continue;
    if (line[0] != '#') {
      // The directive wins over the title whichever comes first. Both are cleared afterwards, so
      // that they do not carry over to the next entry.
      entries.push_back({line, directive != kNoSubsongNamed ? directive : titled, i + 1});
      directive = titled = kNoSubsongNamed;
    } else if (StartsWithNoCase(line, kExtinf)) {
      const size_t comma = line.find(',');
      titled = comma == std::string::npos ? kNoSubsongNamed
                                          : SubsongOfTitle(Trimmed(line.substr(comma + 1)));
    } else if (StartsWithNoCase(line, kSubsongLine)) {
      // A malformed number gives -1, which equals kNoSubsongNamed, so the title's number still
      // counts.
      directive = WholeNumber(Trimmed(line.substr(sizeof kSubsongLine - 1)));
    }
  }
  return entries;
}

std::vector<PlaylistLine> ParsePls(const std::vector<std::string>& lines) {
  std::vector<std::pair<int32_t, PlaylistLine>> numbered;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !StartsWithNoCase(line, "file")) continue;
    // The line starts with "file", so the equals sign is at 4 or later. "File12=a" has it at 6 and
    // gives "12"; "File=a" gives an empty text, hence -1, and is passed over.
    const int32_t n = WholeNumber(Trimmed(line.substr(4, equals - 4)));
    const std::string location = Trimmed(line.substr(equals + 1));
    if (n < 0 || location.empty()) continue;
    numbered.push_back({n, {location, kNoSubsongNamed, i + 1}});
  }
  // Stable, so entries that share a number stay in the order of their lines.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PlaylistLine> entries;
  for (auto& [n, entry] : numbered) entries.push_back(std::move(entry));
  return entries;
}

// Whether `location` begins with a URL scheme ("http://"), which a drive letter does not.
bool HasScheme(const std::string& location) {
  const size_t colon = location.find("://");
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(location[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return std::isalpha(static_cast<unsigned char>(location[0])) != 0;
}

}  // namespace

PlaylistFormat PlaylistFormatOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return PlaylistFormat::kNone;
  const std::string ending = AsciiLower(name.substr(dot + 1));
  if (ending == "m3u") return PlaylistFormat::kM3u;
  if (ending == "m3u8") return PlaylistFormat::kM3u8;
  if (ending == "pls") return PlaylistFormat::kPls;
  return PlaylistFormat::kNone;
}

std::vector<PlaylistLine> ParsePlaylist(const std::string& bytes, PlaylistFormat format) {
  const std::vector<std::string> lines = TextLines(bytes, format);
  return format == PlaylistFormat::kPls ? ParsePls(lines) : ParseM3u(lines);
}

std::string ResolvePlaylistLocation(const std::string& folder, const std::string& location,
                                    TrackPath* path) {
  // Must come before the scheme test, which would turn file URLs away too.
  if (StartsWithNoCase(location, "file://")) {
    *path = MakeTrackPath(location);
    return std::string();
  }
  if (HasScheme(location)) return "not a local file";
  const size_t bar = location.find('|');
  // A location such as "|member" has no archive in front of the bar.
  if (bar == 0) return "names no file";
  if (bar == std::string::npos) {
    // All three fields are written, so a path object used before keeps no archive or member from
    // its last use.
    path->full = LocalPathFrom(folder, location);
    path->archive.clear();
    path->member.clear();
    return std::string();
  }
  *path = MemberTrackPath(LocalPathFrom(folder, location.substr(0, bar)), location.substr(bar + 1));
  return std::string();
}

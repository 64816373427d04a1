#include "hostapp/output/playlist_text.h"

#include <cmath>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/output/track_text.h"

namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = at;
    while (end < path.size() && !IsLocalPathSeparator(path[end])) ++end;
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// "#EXTINF" text: "ARTIST - TITLE", the title, or the file name; "[K/N]" for subsong K of N.
// Titles and artists come padded from many formats: they are trimmed.
std::string EntryTitle(const PlaylistEntry& entry) {
  std::string title = Trimmed(entry.title);
  if (title.empty()) title = MakeTrackPath(entry.path).Name();
  const std::string artist = Trimmed(entry.artist);
  if (!artist.empty()) title = artist + " - " + title;
  if (entry.number > 0)
    title += " [" + std::to_string(entry.number) + "/" + std::to_string(entry.subsongs) + "]";
  for (char& c : title)
    if (c == '\r' || c == '\n') c = ' ';
  return title;
}

// Whether a reader takes the line `written` back as that path: it trims a line's blanks,
// passes over one that starts with '#', ends a line at a line break, and takes "x://" for a
// URL.
bool ReadsBack(const std::string& written) {
  if (written.empty()) return false;
  const char first = written.front(), last = written.back();
  return first != '#' && first != ' ' && first != '\t' && last != ' ' && last != '\t' &&
         written.find_first_of("\r\n") == std::string::npos &&
         written.find("://") == std::string::npos;
}

}  // namespace

std::string RelativeTrackPath(const std::string& path, const std::string& folder) {
  const size_t bar = path.find('|');
  const std::string local = path.substr(0, bar);
  const std::string member = bar == std::string::npos ? std::string() : path.substr(bar);
  const std::vector<std::string> from = Components(folder);
  const std::vector<std::string> to = Components(local);
  size_t common = 0;
  // The last component of `to` is the file itself and never shared with a folder.
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (size_t i = common; i < from.size(); ++i) out += std::string("..") + kLocalPathSeparator;
  for (size_t i = common; i < to.size(); ++i) {
    out += to[i];
    if (i + 1 < to.size()) out += kLocalPathSeparator;
  }
  return out + member;
}

std::string PlaylistText(const std::vector<PlaylistEntry>& entries,
                         const std::string& relative_to) {
  std::string text = "#EXTM3U\n";
  for (const PlaylistEntry& entry : entries) {
    text += "#EXTINF:" + std::to_string(std::lround(entry.length)) + "," + EntryTitle(entry) + "\n";
    if (entry.number > 0) text += kSubsongLine + std::to_string(entry.number) + "\n";
    const std::string plain =
        relative_to.empty() ? entry.path : RelativeTrackPath(entry.path, relative_to);
    text += (ReadsBack(plain) ? plain : FileUrlOf(entry.path)) + "\n";
  }
  return text;
}

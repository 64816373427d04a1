// The extended M3U playlist that scan writes: "#EXTM3U", then per entry an "#EXTINF" line
// (length in whole seconds, "ARTIST - TITLE", "[K/N]" for subsong K of N) and its path.
// A subsong entry repeats its file's path after a line of opalsong's own that names the
// subsong (kSubsongLine), which other players skip: M3U has no way to name a subsong. An
// archive member is written ARCHIVE|MEMBER, as opalsong and the player take it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlaylistEntry {
  std::string path;    // the component path: absolute, ARCHIVE|MEMBER for a member
  int32_t number = 0;  // subsong number, 0 for an entry the component did not number
  size_t subsongs = 0;  // the file's entries, for "[K/N]"
  double length = 0;
  std::string title;   // empty: the file or member name stands for it
  std::string artist;
};

// The playlist text. With `relative_to` (an absolute folder), local paths, and the archive
// part of members, are written relative to it.
std::string PlaylistText(const std::vector<PlaylistEntry>& entries,
                         const std::string& relative_to = std::string());

// `path` (absolute, with "ARCHIVE|MEMBER" kept whole after the archive) relative to the
// absolute `folder`, through ".." where they part.
std::string RelativeTrackPath(const std::string& path, const std::string& folder);

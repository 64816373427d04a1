// Playlist files read as input: extended M3U (".m3u", ".m3u8") and PLS (".pls"). An entry
// is a path as the playlist writes it: absolute, relative to the playlist's folder, a file
// URL, or an archive member as ARCHIVE|MEMBER. In M3U, opalsong's own line (kSubsongLine,
// "#OPALSONG:subsong=K") before an entry names subsong K of its file; playlists written
// before that line existed name a subsong only by "[K/N]" at the end of the entry's
// "#EXTINF" title, which is read too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/host_objects/track_path.h"

enum class PlaylistFormat {
  kNone,  // not a playlist
  kM3u,   // ".m3u": UTF-8, or the system's ANSI code page for a line that is not UTF-8
  kM3u8,  // ".m3u8": UTF-8
  kPls,   // ".pls": as ".m3u"
};

// The format that a file or member name asks for by its ending (any case).
PlaylistFormat PlaylistFormatOf(const std::string& name);

constexpr int32_t kNoSubsongNamed = -1;

struct PlaylistLine {
  std::string location;              // as written, in UTF-8, without surrounding blanks
  int32_t number = kNoSubsongNamed;  // the subsong the playlist names for it
  size_t line = 0;                   // the line it stands on (PLS: the entry's FileN line)
};

// The entries of a playlist's bytes, in playing order (PLS: by their numbers). Lines that
// are no entry (comments, unknown directives, keys other than FileN) are passed over.
std::vector<PlaylistLine> ParsePlaylist(const std::string& bytes, PlaylistFormat format);

// The track path that `location` names in a playlist whose folder is `folder` (absolute).
// Empty, or why it names no local file (another scheme than file://, or nothing at all).
std::string ResolvePlaylistLocation(const std::string& folder, const std::string& location,
                                    TrackPath* path);

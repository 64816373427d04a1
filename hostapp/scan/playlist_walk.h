// The files that paths stand for, as the player would add them to a playlist: folders
// walked recursively in name order, archives opened as folders, playlist files read entry by
// entry (see playlist_files.h), and each file kept only when the decoder's filename test
// takes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/scan/workers.h"

// A walked file stands for every entry the subsong enumerator gives it.
constexpr int32_t kEveryEntry = -1;

struct WalkedTrack {
  TrackPath path;
  // kEveryEntry, or the one entry a playlist names (0 when the playlist names no subsong).
  int32_t number = kEveryEntry;
  // Named by itself, as an operand or by a playlist, not found in a folder or an archive.
  bool named = false;
};

struct WalkOptions {
  // Files named directly, other than archives and playlists, are taken without the filename
  // test: a command that opens each one with a decoder instance of its own (play) has that
  // instance ask it, as the player does, and reports a file it refuses when it comes to it.
  bool named_untested = false;
};

struct WalkResult {
  std::vector<WalkedTrack> files;
  // True when a path that was given could not be used (missing, unreadable, not taken);
  // each one has been reported on stderr.
  bool any_failed = false;
  // The paths that could not be used, typed or listed in a playlist (whose files may have
  // gone since it was written), each reported on stderr.
  size_t failures = 0;

  // The full paths of `files`, in walk order, each once (for reading them).
  std::vector<std::string> Paths() const;
};

// Walks `typed` in the order given. A file named directly that the decoder does not take,
// and is no archive, is reported; inside folders and archives such files (and playlists)
// are passed over. An entry that several of the paths reach (the same file, or the same
// subsong a playlist names) is taken once, where the first reached it.
WalkResult WalkPaths(const ComponentModule& component, const std::vector<std::string>& typed,
                     const WalkOptions& options = WalkOptions());

// Name order of paths: component by component, so that a folder's contents follow the
// folder's name directly, as a recursive walk in name order meets them.
bool NameOrderLess(const std::string& a, const std::string& b);

// One entry of a walk, as read by the readers.
struct WalkedEntry {
  size_t file = 0;  // the index in the walk's files of the file it is an entry of
  std::string path;
  int32_t number = 0;
  size_t subsongs = 0;                  // the entries its file has
  const EntryReport* report = nullptr;  // what the reader found for it
};

// The entries of `walk`'s files in walk order, from `reports` (one per path of walk.Paths(),
// in that order): every entry of a file, or the one a playlist names. A file that could not
// be read ("PATH: unreadable: ...") and an entry the file lacks ("PATH: no subsong K ...")
// are reported once each and counted in `unreadable`.
std::vector<WalkedEntry> WalkedEntries(const WalkResult& walk,
                                       const std::vector<FileReport>& reports, size_t* unreadable);

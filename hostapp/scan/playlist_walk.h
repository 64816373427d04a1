// The files that paths stand for, as the player would add them to a playlist: folders
// walked recursively in name order, archives opened as folders, and each file kept only
// when the decoder's filename test takes it.
#pragma once

#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/host_objects/track_path.h"

struct WalkResult {
  std::vector<TrackPath> files;
  // True when a path that was given could not be used (missing, unreadable, not taken);
  // each one has been reported on stderr.
  bool any_failed = false;

  // The full paths of `files`, in walk order.
  std::vector<std::string> Paths() const;
};

// Walks `typed` in the order given. A file named directly that the decoder does not take,
// and is no archive, is reported; inside folders and archives such files are passed over.
// A file that several of the paths reach is taken once, where the first reached it.
WalkResult WalkPaths(const ComponentModule& component, const std::vector<std::string>& typed);

// Name order of paths: component by component, so that a folder's contents follow the
// folder's name directly, as a recursive walk in name order meets them.
bool NameOrderLess(const std::string& a, const std::string& b);

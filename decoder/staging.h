// Making archive members available to AdPlug as local files. AdPlug opens tracks (and the
// companion files some loaders need) by path, but an archive member exists only inside the
// host's file layer, so it is copied into a private folder inside the temporary folder.
#pragma once

#include <cstdint>
#include <vector>

#include "host/text.h"

struct LocationSplit {
  bool is_archive_member;  // the path holds a '|'
  uint32_t prefix_length;  // just past the last "//" pair, 0 when none
  uint32_t name_offset;    // just past the last separator ('\', '|', '/' outside "//")
};

// Classifies a host path; no side effects, no allocation.
LocationSplit SplitLocationPath(const char* path);

// The copies one owner (a decoder instance or one enumeration) has staged. Each staging
// gets a private folder of its own (mode 0700), so members of the same name staged at the
// same time never meet; the companion goes beside the track under its fixed name.
struct StagedCopies {
  TextBuffer StagedTrackPath;      // the track's copy, empty when none
  TextBuffer StagedCompanionPath;  // the fixed companion's copy, empty when none
  // Further companions, staged beside the track when AdPlug's loader asked for them
  // (StagingFileProvider), in the order asked.
  std::vector<TextBuffer> LoaderCompanionPaths;
  TextBuffer StagingFolder;  // the private folder, empty until the first copy is made

  // Deletes the track's copy, then the fixed companion's, then the further companions, then
  // the private folder; failures are ignored. Leaves it all empty.
  void Delete();
};

// The companion staged together with a track of this host path, chosen by its extension
// (compared ignoring case): "insts.dat" for ".ksm", the first three bytes of the track's
// name followed by "patch.003" for ".sci"; the empty text for every other extension.
struct CompanionName {
  char text[16];
};
CompanionName FixedCompanionOf(const char* path);

// Copies the host file `folder` + `name` to `name` inside the owner's private folder and
// writes the copy's path into `target`. Fails (answering false) when the source cannot be
// opened, read (a member of length 0 included) or the copy cannot be created (then
// `target` is emptied, nothing reported) or written ("write file error." is reported and
// `target` keeps the path, so the owner deletes the partial copy).
bool StageFile(const char* folder, uint32_t folder_length, const char* name, TextBuffer& target,
               StagedCopies& copies);

// Resolves a location path to the local file AdPlug opens: a plain path loses its scheme
// prefix; an archive member is staged, with its fixed companion (FixedCompanionOf) when it
// has one. Answers false when the track cannot be staged. Other companions are staged by a
// StagingFileProvider when the loader asks for them.
bool ResolveTrackFile(const char* path, StagedCopies& copies, TextBuffer& local_path);

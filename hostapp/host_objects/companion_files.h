// The companion files that AdPlug's loaders read beside a song, found the way the loaders
// find them, so that a song that fails for want of one can be told apart from one AdPlug
// does not know.
#pragma once

#include <string>

#include "hostapp/host_objects/track_path.h"

// The name of the companion file that the song of `path` needs and that is not beside it (in
// the same folder, or for an archive member in the same folder of the archive); empty when
// the song needs none or has it. The loaders' rules: a .ksm reads insts.dat; an AdTrack .sng
// (36000 bytes) the .ins of its own name; a Sierra .sci (starting with the bytes 84 00) the
// game's patch file, the first three characters of its name and "patch.003"; a .rol the
// instrument bank standard.bnk.
std::string MissingCompanion(const TrackPath& path);

// The component's answers about one track: whether it takes the file, the subsong entries
// it makes of it, and the track opened for information or decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/component_module.h"
#include "hostapp/track_path.h"
#include "hostapp/track_record.h"

// Whether the decoder takes the file by its extension (the text after the last dot of the
// file or member name).
bool ClaimsTrack(const ComponentModule& component, const TrackPath& path);

// The message for a file whose extension is not claimed.
std::string NotClaimedProblem(const TrackPath& path);

// Empty when the track can be offered to the decoder: the file (and member) can be read and
// the extension is claimed. Otherwise what stands in the way.
std::string TrackUseProblem(const ComponentModule& component, const TrackPath& path);

// The subsong numbers the enumerator hands out for the file (1 to n), or none when it does
// not split it.
std::vector<int32_t> SubsongNumbers(const ComponentModule& component, const TrackPath& path);

// Empty when `number` names an entry of the file (0 always does; a file the enumerator does
// not split has entry 1 too); otherwise the usage problem.
std::string SubsongProblem(const ComponentModule& component, const TrackPath& path,
                           int32_t number);

struct OpenedTrack {
  OpenedTrack(const std::string& path, int32_t number) : record(path, number) {}
  ServiceRef<DecoderService> decoder;
  TrackRecord record;
};

// Opens subsong `number` of the track with `flags`. Empty on success; otherwise why not:
// the file is missing, a folder or unreadable, the extension is not claimed, or the
// component does not recognise it.
std::string OpenTrackFile(const ComponentModule& component, const TrackPath& path,
                          OpenFlags flags, OpenedTrack* track);

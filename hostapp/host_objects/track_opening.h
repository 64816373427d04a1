// The component's answers about one track, asked as the player asks them: a new decoder
// instance is asked whether it takes the file and, when it does, opens it; the subsong
// enumerator gives a file's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/host_objects/track_info_record.h"
#include "hostapp/host_objects/track_path.h"

// The decoder's filename test, asked of one decoder instance for as many files as the caller
// has (a folder's walk asks it of every file).
class ClaimTest {
 public:
  explicit ClaimTest(const ComponentModule& component);
  // Whether the decoder takes the file by its extension (the text after the last dot of the
  // file or member name).
  bool Claims(const TrackPath& path) const;

 private:
  ServiceRef<DecoderService> decoder_;
};

// The message for a file whose extension is not claimed. The hint to claim it is given only
// for an extension the preferences page lists.
std::string NotClaimedProblem(const ComponentModule& component, const TrackPath& path);

// The subsong numbers the enumerator hands out for the file (1 to n), or none when it does
// not split it.
std::vector<int32_t> SubsongNumbers(const ComponentModule& component, const TrackPath& path);

// The number people see for the entry of location number `number`: 1 to n, the entry of a
// file that the enumerator does not split (location 0) being 1.
inline int32_t EntryNumber(int32_t number) { return number > 0 ? number : 1; }

// Empty when `number` names an entry of the file (0 and 1 always do: a file the enumerator
// does not split has entry 1 too, so only a higher number asks the enumerator); otherwise
// the usage problem.
std::string SubsongProblem(const ComponentModule& component, const TrackPath& path,
                           int32_t number);

struct OpenedTrack {
  OpenedTrack(const std::string& path, int32_t number) : record(path, number) {}
  ServiceRef<DecoderService> decoder;
  TrackRecord record;
};

// The first step of an open: empty when the track can be offered to the decoder (the file,
// and the member, can be read, and the decoder instance made for it takes the name);
// otherwise what stands in the way. The instance is kept in `track` for the open.
std::string OfferTrack(const ComponentModule& component, const TrackPath& path,
                       OpenedTrack* track);

// The second step: opens subsong `track->record.Number()` of the offered track with `flags`.
// Empty on success, or why not: the companion file the song lacks, when it lacks one.
std::string OpenOfferedTrack(OpenFlags flags, OpenedTrack* track);

// Both steps.
std::string OpenTrackFile(const ComponentModule& component, const TrackPath& path,
                          OpenFlags flags, OpenedTrack* track);

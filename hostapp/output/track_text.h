// Track information as the commands print it.
#pragma once

#include <string>

#include "hostapp/host_objects/track_info_record.h"

struct TrackSummary {
  std::string path;
  int32_t number = 0;  // the location number: 0 for a file's only song, shown as subsong 1
  double length = 0;
  FieldList meta;
  FieldList info;
};

// A duration as M:SS.s (H:MM:SS.s from an hour on).
std::string DurationText(double seconds);

// `text` without the spaces, tabs and line breaks at its start and its end (titles and
// artists come padded from many formats).
std::string Trimmed(const std::string& text);

// The record for people: path, subsong, length, then the meta and the technical fields in
// the order they were written, one "name: value" line each (values of several lines go on
// indented), texts trimmed and empty ones left out; the instrument list as its count and the
// names there are; rates as "70 Hz" or "18.2 Hz".
std::string TrackInfoText(const TrackSummary& track);

// {"path": ..., "subsong": N, "length": SECONDS, "meta": {NAME: VALUE, ...},
//  "info": {NAME: VALUE, ...}}: every value as the component wrote it, in the order it wrote
// them; a meta name written more than once holds the list of its values.
std::string TrackInfoJson(const TrackSummary& track);

// What the component itself gives for a track, read by the test through foo_opalsong.so's
// export and its decoder record, as a host reads it: the blocks of get_samples_pcm until
// the end, and the track information.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

using FieldPairs = std::vector<std::pair<std::string, std::string>>;

struct ReferenceTrack {
  bool opened = false;
  int sample_rate = 0;
  size_t blocks = 0;             // blocks answered with 1 before the end
  std::vector<int16_t> samples;  // every block, interleaved stereo
  double length = 0;
  FieldPairs meta;  // in the order written
  FieldPairs info;
};

// Which build of the component decodes, and with which "frequency" and "opl2 core".
struct ComponentChoice {
  std::string module = OPALSONG_COMPONENT_PATH;
  int32_t frequency = 48000;
  int32_t core = 0;
};

// Opens `path` (subsong `number`) with the component's default settings, seeks to `from`
// seconds when above 0, and reads blocks until the decoder reports the end or at least
// `max_frames` frames are there.
ReferenceTrack DecodeWithComponent(const std::string& path, int32_t number, double from = 0,
                                   size_t max_frames = SIZE_MAX);
// The same through the module and with the settings that `choice` names.
ReferenceTrack DecodeWithComponent(const ComponentChoice& choice, const std::string& path,
                                   int32_t number, double from = 0, size_t max_frames = SIZE_MAX);

// Files the end-to-end tests make and read back: zip archives written with libarchive and
// audio read with libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes a zip archive holding `members` (name, bytes), in that order.
bool WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members);

struct Audio {
  bool read = false;
  int sample_rate = 0;
  int channels = 0;
  int major_format = 0;  // SF_FORMAT_WAV, SF_FORMAT_FLAC
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// An audio file through libsndfile.
Audio ReadAudioFile(const std::string& path);

// A WAV stream as written to a pipe (its sizes unknown): the 44-byte PCM header, then samples.
Audio ParseStreamedWav(const std::string& bytes);

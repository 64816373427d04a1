// Host objects that the decoder writes into, recording what it did: a track-information
// record, a location, a location receiver and an audio chunk.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/services.h"

class TestTrackLocation final : public TrackLocation {
 public:
  TestTrackLocation() = default;
  TestTrackLocation(std::string path, int32_t number) : path(std::move(path)), number(number) {}
  const char* Path() const override { return path.c_str(); }
  void SetPath(const char* value) override { path = value ? value : ""; }
  int32_t SubsongNumber() const override { return number; }
  void SetSubsongNumber(int32_t value) override { number = value; }

  std::string path;
  int32_t number = 0;
};

class RecordingTrackInfo final : public TrackInfo {
 public:
  RecordingTrackInfo() = default;
  RecordingTrackInfo(const std::string& path, int32_t number) : location(path, number) {}

  TrackLocation* Location() override { return &location; }
  uint32_t MetaCount() const override { return static_cast<uint32_t>(meta.size()); }
  const char* MetaName(uint32_t index) const override {
    return index < meta.size() ? meta[index].first.c_str() : nullptr;
  }
  void RemoveMeta(uint32_t index) override;
  void AddMeta(const char* name, const char* value) override;
  void SetInfo(const char* name, const char* value) override;
  void SetLength(double seconds) override;

  // The values of every meta field named exactly `name`, in record order.
  std::vector<std::string> MetaValues(const std::string& name) const;
  // The technical field's value, or "(unset)".
  std::string Info(const std::string& name) const;
  bool HasInfo(const std::string& name) const;

  TestTrackLocation location;
  std::vector<std::pair<std::string, std::string>> meta;
  std::vector<std::pair<std::string, std::string>> info;
  double length = -1;  // -1 until SetLength
  // Every write, in order: "meta NAME", "remove NAME", "info NAME", "length".
  std::vector<std::string> writes;
};

class RecordingLocationReceiver final : public LocationReceiver {
 public:
  void Take(const TrackLocation* location) override;

  std::vector<std::pair<std::string, int32_t>> entries;  // (path, number) in order
  // Called at every take, before the entry is recorded.
  std::function<void()> on_take;
};

class RecordingAudioChunk final : public AudioChunk {
 public:
  void Fill(const void* buffer, uint32_t byte_count, uint32_t sample_rate, uint32_t channels,
            uint32_t bits_per_sample) override;

  int fills = 0;
  std::string bytes;  // of the last fill
  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  uint32_t bits_per_sample = 0;
};

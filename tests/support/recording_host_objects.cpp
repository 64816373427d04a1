// The recording host objects.
#include "support/recording_host_objects.h"

// Keeps what the decoder writes in plain vectors and strings for a test to inspect afterwards.
// Each accepted track-information write is first appended to the shared writes log and then
// applied, so the log keeps the order across meta fields, info fields and length. Meta names may
// repeat, while SetInfo replaces the value of a field that already has the name. A removal past
// the end is ignored and leaves no log entry.
void RecordingTrackInfo::RemoveMeta(uint32_t index) {
  if (index >= meta.size()) return;
  // Logged before the erase, which moves every later field down one index.
  writes.push_back("remove " + meta[index].first);
  meta.erase(meta.begin() + index);
}

void RecordingTrackInfo::AddMeta(const char* name, const char* value) {
  writes.push_back(std::string("meta ") + name);
  meta.emplace_back(name, value);
}

void RecordingTrackInfo::SetInfo(const char* name, const char* value) {
  writes.push_back(std::string("info ") + name);
  for (auto& field : info) {
    if (field.first == name) {
      field.second = value;
      return;
    }
  }
  info.emplace_back(name, value);
}

void RecordingTrackInfo::SetLength(double seconds) {
  writes.push_back("length");
  length = seconds;
}

std::vector<std::string> RecordingTrackInfo::MetaValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& field : meta) {
    if (field.first == name) values.push_back(field.second);
  }
  return values;
}

std::string RecordingTrackInfo::Info(const std::string& name) const {
  for (const auto& field : info) {
    if (field.first == name) return field.second;
  }
  return "(unset)";
}

bool RecordingTrackInfo::HasInfo(const std::string& name) const {
  for (const auto& field : info) {
    if (field.first == name) return true;
  }
  return false;
}

void RecordingLocationReceiver::Take(const TrackLocation* location) {
  if (on_take) on_take();
  entries.emplace_back(location->Path(), location->SubsongNumber());
}

void RecordingAudioChunk::Fill(const void* buffer, uint32_t byte_count, uint32_t sample_rate_in,
                               uint32_t channels_in, uint32_t bits_per_sample_in) {
  ++fills;
  // The explicit length keeps zero bytes inside the samples, and assign drops the previous fill.
  bytes.assign(static_cast<const char*>(buffer), byte_count);
  sample_rate = sample_rate_in;
  channels = channels_in;
  bits_per_sample = bits_per_sample_in;
}

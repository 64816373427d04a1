// The settings stream's one reader and writer.
#include "settings/settings_stream.h"

#include <cstring>

// Encodes settings as bytes and walks them back, with both directions using one pair of
// shift-based helpers, so the byte order does not depend on the machine. The reader checks the
// bytes left before taking each part and fills the caller's entry only once the whole entry is
// there. The damage check drives that same reader until it stops and words the stop reason, so a
// stream is judged by the rules by which it is read.
void PutLittleEndian32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t GetLittleEndian32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// Comparing lengths first keeps memcmp inside the stored key, which has no terminator, and keeps
// "extension support" (17 bytes) from matching "extension support2" (18).
bool SettingsStreamEntry::HasKey(const char* own) const {
  return std::strlen(own) == key_length && std::memcmp(own, key, key_length) == 0;
}

bool SettingsStreamReader::Next(SettingsStreamEntry* entry) {
  if (remaining_ == 0) {
    stop_ = Stop::kEnd;
    return false;
  }
  // Moves on without checking, so each call must follow a comparison with remaining_, which is
  // unsigned and would wrap.
  auto take = [this](size_t count) {
    const uint8_t* start = at_;
    at_ += count;
    remaining_ -= count;
    return start;
  };
  if (remaining_ < kStreamNumberBytes) {
    stop_ = Stop::kCutOff;
    return false;
  }
  const uint32_t key_length = GetLittleEndian32(take(kStreamNumberBytes));
  if (remaining_ < key_length) {
    stop_ = Stop::kCutInKey;
    return false;
  }
  const uint8_t* key = take(key_length);
  if (remaining_ < kStreamNumberBytes) {
    stop_ = Stop::kCutBeforeValue;
    return false;
  }
  const uint32_t value_size = GetLittleEndian32(take(kStreamNumberBytes));
  if (remaining_ < value_size) {
    stop_ = Stop::kCutInValue;
    return false;
  }
  entry->key = key;
  entry->key_length = key_length;
  entry->value_size = value_size;
  entry->value = take(value_size);
  ++count_;
  return true;
}

// For "frequency" and 48000 this gives 4 + 9 + 4 + 4 = 21 bytes, ending in 80 bb 00 00.
std::string SettingsStreamEntryBytes(const std::string& key, int32_t value) {
  uint8_t number[kStreamNumberBytes];
  std::string bytes;
  PutLittleEndian32(number, static_cast<uint32_t>(key.size()));
  bytes.append(reinterpret_cast<const char*>(number), sizeof number);
  bytes += key;
  PutLittleEndian32(number, kSettingValueSize);
  bytes.append(reinterpret_cast<const char*>(number), sizeof number);
  PutLittleEndian32(number, static_cast<uint32_t>(value));
  bytes.append(reinterpret_cast<const char*>(number), sizeof number);
  return bytes;
}

std::string SettingsStreamDamage(const std::string& bytes) {
  if (bytes.empty()) return "it is empty";
  SettingsStreamReader reader(bytes.data(), bytes.size());
  SettingsStreamEntry entry;
  while (reader.Next(&entry)) {
    if (entry.value_size != kSettingValueSize)
      return "entry " + std::to_string(reader.Count()) + " has a value of " +
             std::to_string(entry.value_size) + " bytes, not 4";
  }
  // Only whole entries are counted, so after two of them the cut-off one is entry 3.
  const std::string which = "entry " + std::to_string(reader.Count() + 1);
  switch (reader.StopReason()) {
    case SettingsStreamReader::Stop::kEnd:
      return std::string();
    case SettingsStreamReader::Stop::kCutOff:
      return which + " is cut off";
    case SettingsStreamReader::Stop::kCutInKey:
      return which + " is cut off in its key";
    case SettingsStreamReader::Stop::kCutBeforeValue:
      return which + " is cut off before its value";
    case SettingsStreamReader::Stop::kCutInValue:
      return which + " is cut off in its value";
  }
  return std::string();
}

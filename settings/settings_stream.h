// The settings stream: the form in which the settings travel between the component and the
// host's configuration store. Per entry, with no header and no terminator:
//
//   key length   4 bytes, little-endian
//   key          that many bytes, no terminator
//   value size   4 bytes, little-endian
//   value        that many bytes (4 for every setting of this component)
//
// The one reader and writer of the form, shared by the component's settings and by both host
// programs' stores, so that they cannot disagree on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kStreamNumberBytes = 4;  // a key length or a value size
constexpr uint32_t kSettingValueSize = 4; // every setting holds one signed 32-bit value

void PutLittleEndian32(uint8_t* out, uint32_t value);
uint32_t GetLittleEndian32(const uint8_t* in);

// One whole entry, pointing into the stream it was read from.
struct SettingsStreamEntry {
  const uint8_t* key = nullptr;
  uint32_t key_length = 0;
  const uint8_t* value = nullptr;
  uint32_t value_size = 0;

  // Whether the key is `key` exactly, byte for byte.
  bool HasKey(const char* key) const;
};

// Walks the whole entries of a stream in order. Every length read is compared with the bytes
// that remain, never added to a position, so no length carries a read outside the stream;
// nothing is allocated.
class SettingsStreamReader {
 public:
  // Where the walk stopped: at the end, or inside a cut-off entry.
  enum class Stop { kEnd, kCutOff, kCutInKey, kCutBeforeValue, kCutInValue };

  SettingsStreamReader(const void* bytes, size_t size)
      : at_(static_cast<const uint8_t*>(bytes)), remaining_(bytes ? size : 0) {}

  // The next whole entry; false at the end of the stream or at an entry it does not hold
  // whole (then StopReason says which part is missing).
  bool Next(SettingsStreamEntry* entry);
  Stop StopReason() const { return stop_; }
  // Entries read so far.
  size_t Count() const { return count_; }

 private:
  const uint8_t* at_;
  size_t remaining_;
  size_t count_ = 0;
  Stop stop_ = Stop::kEnd;
};

// One entry holding a 32-bit value, as the component writes it.
std::string SettingsStreamEntryBytes(const std::string& key, int32_t value);

// Empty when the stream's entries fill it exactly and each value has 4 bytes; otherwise what
// is wrong with it, for a person: "it is empty", "entry 3 is cut off in its key", "entry 1 has
// a value of 2 bytes, not 4".
std::string SettingsStreamDamage(const std::string& bytes);

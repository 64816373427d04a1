// The persistent integer settings and their stream form.
#include "settings/integer_setting.h"

#include <cstdlib>
#include <cstring>

namespace {

// Constant-initialised, so the settings can link themselves in whatever order the module's
// statics are built.
IntegerSetting* SettingsHead = nullptr;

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

void WriteLittleEndian32(ByteSink* sink, uint32_t value) {
  uint8_t bytes[4];
  PutLittleEndian32(bytes, value);
  sink->Write(bytes, sizeof bytes);
}

}  // namespace

IntegerSetting::IntegerSetting(const char* key, int32_t default_value)
    : value(default_value), key_(nullptr), next_(SettingsHead) {
  if (key) {
    size_t size = std::strlen(key) + 1;
    key_ = static_cast<char*>(std::malloc(size));
    if (key_) std::memcpy(key_, key, size);
  }
  SettingsHead = this;
}

// The setting stays linked: nothing walks the list once the module is unloading.
IntegerSetting::~IntegerSetting() {
  std::free(key_);
  key_ = nullptr;
}

bool IntegerSetting::WriteValue(std::vector<uint8_t>& out) const {
  uint8_t bytes[4];
  PutLittleEndian32(bytes, static_cast<uint32_t>(value.load(std::memory_order_relaxed)));
  out.insert(out.end(), bytes, bytes + sizeof bytes);
  return true;
}

void IntegerSetting::ReadValue(const void* bytes, uint32_t size) {
  if (size != 4 || !bytes) return;
  value.store(static_cast<int32_t>(GetLittleEndian32(static_cast<const uint8_t*>(bytes))),
              std::memory_order_relaxed);
  NotifyChanged();
}

void IntegerSetting::NotifyChanged() {
  for (SettingWatcher* watcher : watchers_) watcher->Changed(Key(), this);
}

IntegerSetting* SettingsListHead() { return SettingsHead; }

void CollectSettings(ByteSink* sink) {
  if (!sink) return;
  try {
    std::vector<uint8_t> scratch;
    for (IntegerSetting* setting = SettingsHead; setting; setting = setting->Next()) {
      scratch.clear();
      if (!setting->WriteValue(scratch)) continue;
      const char* key = setting->Key();
      uint32_t key_length = static_cast<uint32_t>(std::strlen(key));
      WriteLittleEndian32(sink, key_length);
      sink->Write(key, key_length);
      WriteLittleEndian32(sink, static_cast<uint32_t>(scratch.size()));
      if (!scratch.empty()) sink->Write(scratch.data(), static_cast<uint32_t>(scratch.size()));
    }
  } catch (...) {
    // No memory for the scratch buffer: the stream ends after the entries already written.
  }
}

// Every length read from the stream is compared with the bytes that remain, never added to a
// position, so no length can carry a read outside the stream.
void RestoreSettings(const void* bytes, uint32_t size) {
  if (!bytes || size <= 4) return;
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  uint32_t remaining = size;
  for (;;) {
    if (remaining < 4) return;
    uint32_t key_length = GetLittleEndian32(at);
    at += 4;
    remaining -= 4;
    if (remaining < key_length) return;
    const uint8_t* key = at;
    at += key_length;
    remaining -= key_length;

    if (remaining < 4) return;
    uint32_t value_size = GetLittleEndian32(at);
    at += 4;
    remaining -= 4;
    if (value_size > remaining) return;

    for (IntegerSetting* setting = SettingsHead; setting; setting = setting->Next()) {
      const char* own_key = setting->Key();
      if (std::strlen(own_key) == key_length && std::memcmp(own_key, key, key_length) == 0) {
        setting->ReadValue(at, value_size);
        break;
      }
    }
    at += value_size;
    remaining -= value_size;
    if (remaining <= 4) return;
  }
}

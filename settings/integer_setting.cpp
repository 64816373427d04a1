// The persistent integer settings and their stream form.
#include "settings/integer_setting.h"

#include <cstdlib>
#include <cstring>

#include "settings/settings_stream.h"

namespace {

// Constant-initialised, so the settings can link themselves in whatever order the module's
// statics are built.
IntegerSetting* SettingsHead = nullptr;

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

// Entries are applied as they are read, so the entries before a cut-off one stay applied; a
// stream too short for any entry changes nothing.
void RestoreSettings(const void* bytes, uint32_t size) {
  SettingsStreamReader reader(bytes, size);
  SettingsStreamEntry entry;
  while (reader.Next(&entry)) {
    for (IntegerSetting* setting = SettingsHead; setting; setting = setting->Next()) {
      if (entry.HasKey(setting->Key())) {
        setting->ReadValue(entry.value, entry.value_size);
        break;
      }
    }
  }
}

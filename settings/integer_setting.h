// The component's persistent settings: four named 32-bit values and the stream in which they
// travel to and from the host's configuration store.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/services.h"

class IntegerSetting;

// Told when a setting's value changes. The component attaches none; the list exists because
// the host's setting objects carry one.
class SettingWatcher {
 public:
  virtual void Changed(const char* key, IntegerSetting* setting) = 0;

 protected:
  ~SettingWatcher() = default;
};

class IntegerSetting {
 public:
  static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) &&
                    std::atomic<int32_t>::is_always_lock_free,
                "a setting stays one plain 32-bit value");
  // Copies `key` and becomes the head of the module's settings list.
  IntegerSetting(const char* key, int32_t default_value);
  virtual ~IntegerSetting();
  IntegerSetting(const IntegerSetting&) = delete;
  IntegerSetting& operator=(const IntegerSetting&) = delete;

  // Appends the value as 4 little-endian bytes; always true.
  virtual bool WriteValue(std::vector<uint8_t>& out) const;
  // Takes a little-endian value when `size` is exactly 4 and notifies; otherwise unchanged.
  virtual void ReadValue(const void* bytes, uint32_t size);

  // Calls every watcher, in list order.
  void NotifyChanged();

  const char* Key() const { return key_ ? key_ : ""; }
  IntegerSetting* Next() const { return next_; }

  // Written by the page on the user-interface thread and read on any thread, so it is an
  // atomic 32-bit value; the component reads and writes it with relaxed order (a reader
  // sees the old or the new value, and nothing else is ordered by it).
  std::atomic<int32_t> value;

 private:
  char* key_;
  IntegerSetting* next_;
  std::vector<SettingWatcher*> watchers_;
};

// The module's settings, defined in the module's start-up unit in this creation order.
extern IntegerSetting FrequencySetting;          // "frequency", 48000: output rate in Hz
extern IntegerSetting Opl2CoreSetting;           // "opl2 core", 0: 0 MAME core, else the second core
extern IntegerSetting ExtensionSupportSetting;   // "extension support", 0xdfefdfff
extern IntegerSetting ExtensionSupport2Setting;  // "extension support2", 7

// The most recently created setting: the head of the list.
IntegerSetting* SettingsListHead();

// Writes one stream entry per setting, in list order, into `sink`.
void CollectSettings(ByteSink* sink);
// Applies a stored stream of `size` bytes; never reads outside it.
void RestoreSettings(const void* bytes, uint32_t size);

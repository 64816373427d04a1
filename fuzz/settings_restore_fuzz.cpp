// Restoring the settings from an arbitrary stored stream: the parse never reads outside the
// stream, applies exactly the entries a reference reading of the stream format applies, and
// what it leaves collects into a stream that restores to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/integer_setting.h"

namespace {

struct SettingDefault {
  IntegerSetting* setting;
  const char* key;
  int32_t value;
};

const SettingDefault kDefaults[] = {
    {&FrequencySetting, "frequency", 48000},
    {&Opl2CoreSetting, "opl2 core", 0},
    {&ExtensionSupportSetting, "extension support", static_cast<int32_t>(0xdfefdfffu)},
    {&ExtensionSupport2Setting, "extension support2", 7},
};
constexpr size_t kSettings = sizeof kDefaults / sizeof kDefaults[0];
constexpr size_t kCollectedBytes = 101;  // 4 x 12 bytes of framing + keys of 18, 17, 9, 9

struct Values {
  int32_t value[kSettings];
};

void ResetToDefaults() {
  for (const SettingDefault& entry : kDefaults) entry.setting->value = entry.value;
}

Values Current() {
  Values values;
  for (size_t i = 0; i < kSettings; ++i) values.value[i] = kDefaults[i].setting->value;
  return values;
}

uint32_t Le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The stream format read by position, independently of the component: entries of key
// length, key, value size and value; a value is taken for a known key when its size is 4;
// the first entry that does not fit ends the reading, and so does a rest of 4 bytes or less.
Values ReferenceRestore(const uint8_t* data, size_t size) {
  Values values;
  for (size_t i = 0; i < kSettings; ++i) values.value[i] = kDefaults[i].value;
  if (size <= 4) return values;
  size_t pos = 0;
  for (;;) {
    if (size - pos < 4) break;
    const uint32_t key_length = Le32(data + pos);
    pos += 4;
    if (size - pos < key_length) break;
    const std::string key(reinterpret_cast<const char*>(data + pos), key_length);
    pos += key_length;
    if (size - pos < 4) break;
    const uint32_t value_size = Le32(data + pos);
    pos += 4;
    if (size - pos < value_size) break;
    for (size_t i = 0; i < kSettings; ++i) {
      if (key == kDefaults[i].key && value_size == 4) {
        values.value[i] = static_cast<int32_t>(Le32(data + pos));
      }
    }
    pos += value_size;
    if (size - pos <= 4) break;
  }
  return values;
}

class CollectingSink final : public ByteSink {
 public:
  void Write(const void* bytes, uint32_t count) override {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    written.insert(written.end(), at, at + count);
  }
  std::vector<uint8_t> written;
};

[[noreturn]] void Fail(const char* what, const Values& got, const Values& want) {
  std::fprintf(stderr, "settings restore: %s\n", what);
  for (size_t i = 0; i < kSettings; ++i) {
    std::fprintf(stderr, "  %-18s got %d, want %d\n", kDefaults[i].key, got.value[i],
                 want.value[i]);
  }
  std::abort();
}

bool Same(const Values& a, const Values& b) {
  return std::memcmp(a.value, b.value, sizeof a.value) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  // An exactly sized copy: any read past the stream lands outside the allocation.
  std::unique_ptr<uint8_t[]> stream(new uint8_t[size]);
  if (size != 0) std::memcpy(stream.get(), data, size);

  ResetToDefaults();
  RestoreSettings(stream.get(), static_cast<uint32_t>(size));
  const Values restored = Current();
  const Values expected = ReferenceRestore(stream.get(), size);
  if (!Same(restored, expected))
    Fail("values differ from the stream's entries", restored, expected);

  CollectingSink sink;
  CollectSettings(&sink);
  if (sink.written.size() != kCollectedBytes) {
    std::fprintf(stderr, "settings restore: collected %zu bytes, want %zu\n", sink.written.size(),
                 kCollectedBytes);
    std::abort();
  }
  ResetToDefaults();
  RestoreSettings(sink.written.data(), static_cast<uint32_t>(sink.written.size()));
  const Values round_trip = Current();
  if (!Same(round_trip, restored))
    Fail("collected stream restores differently", round_trip, restored);
  return 0;
}

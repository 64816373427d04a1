// The settings stream that one run's choices are written into.
#include <gtest/gtest.h>

#include "hostapp/host_objects/settings_store.h"

namespace {

std::string Entry(const std::string& key, const std::string& value) {
  auto le32 = [](uint32_t v) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    return bytes;
  };
  return le32(static_cast<uint32_t>(key.size())) + key + le32(static_cast<uint32_t>(value.size())) +
         value;
}

std::string Value(int32_t v) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return bytes;
}

TEST(SettingsStreamWith, RewritesTheEntryInPlaceOrAppendsIt) {
  const std::string rate = Entry("frequency", Value(48000));
  const std::string core = Entry("opl2 core", Value(0));
  const std::string masks = Entry("extension support", Value(-1));
  struct Case {
    const char* what;
    std::string stream;
    std::string key;
    int32_t value;
    std::string expected;
  };
  const Case cases[] = {
      {"first", rate + core + masks, "frequency", 44100,
       Entry("frequency", Value(44100)) + core + masks},
      {"middle", rate + core + masks, "opl2 core", 1, rate + Entry("opl2 core", Value(1)) + masks},
      {"absent", rate + masks, "opl2 core", 1, rate + masks + Entry("opl2 core", Value(1))},
      {"empty stream", "", "frequency", 22050, Entry("frequency", Value(22050))},
      {"value of another size", Entry("frequency", "xy") + core, "frequency", 96000,
       Entry("frequency", Value(96000)) + core},
      {"a key that only starts alike", Entry("frequency2", Value(5)), "frequency", 11025,
       Entry("frequency2", Value(5)) + Entry("frequency", Value(11025))},
      {"cut-off tail", rate + core.substr(0, 7), "opl2 core", 1,
       rate + Entry("opl2 core", Value(1))},
      {"key length past the end", rate + std::string("\xff\xff\xff\xff", 4) + "abcd", "opl2 core", 0,
       rate + Entry("opl2 core", Value(0))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsStreamWith(c.stream, c.key, c.value), c.expected) << c.what;
    EXPECT_EQ(SettingsStreamDamage(c.expected), "") << c.what;
  }
}

}  // namespace

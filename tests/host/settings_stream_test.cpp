// The settings stream's reader, as the hosts' stores see a stream: its whole entries, and
// what is wrong with one that is damaged.
#include <gtest/gtest.h>

#include "settings/settings_stream.h"

namespace {

// Builds settings entries by hand and compares them with what the writer makes, then gives whole
// and damaged streams to the checker and the reader. An entry is a little-endian 32-bit key
// length, the key, a value length in the same form, and the value; entries follow each other with
// nothing between.
std::string Entry(const std::string& key, const std::string& value) {
  auto le32 = [](uint32_t v) {
    std::string bytes;
    // The lowest byte goes first: 48000 is 0xBB80 and gives 80 BB 00 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    return bytes;
  };
  return le32(static_cast<uint32_t>(key.size())) + key + le32(static_cast<uint32_t>(value.size())) +
         value;
}

TEST(SettingsStream, AnEntryIsWrittenAsTheComponentWritesIt) {
  // The length 4 is needed, as the string would otherwise end at the first zero byte.
  EXPECT_EQ(SettingsStreamEntryBytes("frequency", 48000),
            Entry("frequency", std::string("\x80\xbb\x00\x00", 4)));
  EXPECT_EQ(SettingsStreamEntryBytes("opl2 core", -1),
            Entry("opl2 core", std::string("\xff\xff\xff\xff", 4)));
}

TEST(SettingsStream, DamageNamesTheFirstEntryThatIsNotWhole) {
  const std::string rate = SettingsStreamEntryBytes("frequency", 44100);
  const std::string core = SettingsStreamEntryBytes("opl2 core", 1);
  struct Case {
    const char* what;
    std::string stream;
    std::string damage;
  } const cases[] = {
      {"whole", rate + core, ""},
      {"empty", "", "it is empty"},
      {"a tail of three bytes", rate + "abc", "entry 2 is cut off"},
      {"a key length past the end", rate + std::string("\xff\xff\xff\xff", 4) + "abcd",
       "entry 2 is cut off in its key"},
      {"no value size", core.substr(0, 4 + 9), "entry 1 is cut off before its value"},
      {"a value cut off", rate + core.substr(0, core.size() - 1), "entry 2 is cut off in its value"},
      {"a value of two bytes", rate + Entry("frequency", "xy"), "entry 2 has a value of 2 bytes, not 4"},
  };
  // Entries are numbered from 1. Cutting core to 4 + 9 bytes leaves its key length and all of
  // "opl2 core", so the value's size is the first thing missing.
  for (const Case& c : cases) EXPECT_EQ(SettingsStreamDamage(c.stream), c.damage) << c.what;
}

TEST(SettingsStream, TheReaderStopsAtTheFirstEntryItDoesNotHoldWhole) {
  // Ten bytes hold the last entry's key length and only six of the nine bytes of its key. The
  // empty value before it is whole to the reader, though SettingsStreamDamage accepts only values
  // of 4 bytes.
  const std::string stream = SettingsStreamEntryBytes("frequency", 22050) + Entry("k", "") +
                             SettingsStreamEntryBytes("opl2 core", 1).substr(0, 10);
  SettingsStreamReader reader(stream.data(), stream.size());
  SettingsStreamEntry entry;
  ASSERT_TRUE(reader.Next(&entry));
  EXPECT_TRUE(entry.HasKey("frequency"));
  // The whole key must match, in length and in case.
  EXPECT_FALSE(entry.HasKey("frequenc"));
  EXPECT_FALSE(entry.HasKey("Frequency"));
  EXPECT_EQ(GetLittleEndian32(entry.value), 22050u);
  ASSERT_TRUE(reader.Next(&entry));
  EXPECT_TRUE(entry.HasKey("k"));
  EXPECT_EQ(entry.value_size, 0u);
  EXPECT_FALSE(reader.Next(&entry));
  EXPECT_EQ(reader.StopReason(), SettingsStreamReader::Stop::kCutInKey);
  // The entry that was cut off is not counted.
  EXPECT_EQ(reader.Count(), 2u);
}

}  // namespace

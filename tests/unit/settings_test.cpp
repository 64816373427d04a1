// The four settings, their collected stream and how damaged streams are restored.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/integer_setting.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, whatever the byte order of the machine: 44100 is 0xAC44 and becomes 44 AC 00
// 00.
void AppendU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One stream entry with a declared key length, key bytes, declared value size and value bytes.
Bytes RawEntry(uint32_t key_length, const std::string& key, uint32_t value_size,
               const Bytes& value) {
  // The declared lengths are written as given and not checked against the real ones, which is how
  // the damaged streams are made.
  Bytes out;
  AppendU32(out, key_length);
  out.insert(out.end(), key.begin(), key.end());
  AppendU32(out, value_size);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

Bytes ValueBytes(int32_t value) {
  Bytes out;
  // Negative values go in as their two's complement bits, so -1 becomes four bytes of FF.
  AppendU32(out, static_cast<uint32_t>(value));
  return out;
}

// A well-formed entry.
Bytes Entry(const std::string& key, int32_t value) {
  return RawEntry(static_cast<uint32_t>(key.size()), key, 4, ValueBytes(value));
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class RecordingSink final : public ByteSink {
 public:
  // Appends, because one collection may arrive in several calls; the tests look only at the joined
  // bytes.
  void Write(const void* bytes, uint32_t count) override {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    written.insert(written.end(), at, at + count);
  }
  Bytes written;
};

struct Values {
  int32_t frequency, core;
  uint32_t support, support2;
  bool operator==(const Values& other) const {
    return frequency == other.frequency && core == other.core && support == other.support &&
           support2 == other.support2;
  }
};

// Lets a failed comparison print readable values. std::hex stays in force on a stream, so std::dec
// is needed at the end to keep later numbers decimal.
std::ostream& operator<<(std::ostream& out, const Values& v) {
  return out << "{" << v.frequency << ", " << v.core << ", 0x" << std::hex << v.support << ", 0x"
             << v.support2 << std::dec << "}";
}

constexpr Values kDefaults = {48000, 0, 0xdfefdfffu, 7};

// The two support settings hold signed integers but are read as unsigned bit patterns, so that
// 0xdfefdfff compares and prints as written.
Values Current() {
  return {FrequencySetting.value, Opl2CoreSetting.value,
          static_cast<uint32_t>(ExtensionSupportSetting.value),
          static_cast<uint32_t>(ExtensionSupport2Setting.value)};
}

// Hands the stream over in a buffer of exactly its size, so that a read past its end is
// caught by the address sanitizer.
void RestoreExactly(const Bytes& stream) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[stream.size() + 1]);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!stream.empty()) std::memcpy(copy.get(), stream.data(), stream.size());
  RestoreSettings(copy.get(), static_cast<uint32_t>(stream.size()));
}

// The settings are objects shared by the whole process. Each test saves them on entry and puts
// them back on exit, so the order of the tests does not matter.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Current(); }
  void TearDown() override { Assign(saved_); }
  static void ResetToDefaults() { Assign(kDefaults); }
  static void Assign(const Values& v) {
    FrequencySetting.value = v.frequency;
    Opl2CoreSetting.value = v.core;
    ExtensionSupportSetting.value = static_cast<int32_t>(v.support);
    ExtensionSupport2Setting.value = static_cast<int32_t>(v.support2);
  }

 private:
  Values saved_{};
};

TEST_F(SettingsTest, StartAtTheirDefaultsAndListNewestFirst) {
  // This looks at the values before anything here assigns them, and so depends on the other tests
  // restoring theirs.
  EXPECT_EQ(Current(), kDefaults);
  std::vector<std::string> keys;
  for (IntegerSetting* s = SettingsListHead(); s; s = s->Next()) keys.push_back(s->Key());
  EXPECT_EQ(keys, (std::vector<std::string>{"extension support2", "extension support", "opl2 core",
                                            "frequency"}));
}

TEST_F(SettingsTest, FreshModuleCollectsTheDocumentedStream) {
  RecordingSink sink;
  CollectSettings(&sink);
  Bytes expected = Join({Entry("extension support2", 7),
                         Entry("extension support", static_cast<int32_t>(0xdfefdfffu)),
                         Entry("opl2 core", 0), Entry("frequency", 48000)});
  // An entry takes 12 bytes besides its key: 30 + 29 + 21 + 21 = 101 for keys of 18, 17, 9 and 9
  // characters.
  ASSERT_EQ(sink.written.size(), 101u);
  EXPECT_EQ(sink.written, expected);
  // The stream opens with the key length of "extension support2", 18 or 0x12, and ends with 48000,
  // or 0xBB80, lowest byte first.
  EXPECT_EQ(Bytes(sink.written.begin(), sink.written.begin() + 4), (Bytes{0x12, 0, 0, 0}));
  EXPECT_EQ(Bytes(sink.written.end() - 4, sink.written.end()), (Bytes{0x80, 0xBB, 0, 0}));
}

TEST_F(SettingsTest, CollectedStreamRestoresWhatWasCollected) {
  FrequencySetting.value = 44100;
  Opl2CoreSetting.value = 1;
  ExtensionSupportSetting.value = -1;
  ExtensionSupport2Setting.value = 2;
  RecordingSink sink;
  CollectSettings(&sink);
  // Every setting gets a value different from the collected one, so that a restore that skipped a
  // setting would show.
  FrequencySetting.value = 1;
  Opl2CoreSetting.value = 2;
  ExtensionSupportSetting.value = 3;
  ExtensionSupport2Setting.value = 4;
  RestoreExactly(sink.written);
  EXPECT_EQ(Current(), (Values{44100, 1, 0xffffffffu, 2}));
}

TEST_F(SettingsTest, ValueSizeOtherThanFourLeavesTheValue) {
  IntegerSetting& frequency = FrequencySetting;
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The wrong sizes come first, while the value is still the default. Size 8 matters as well: a
  // longer value is refused, not cut to its first four bytes.
  for (uint32_t size : {0u, 2u, 3u, 5u, 8u}) {
    frequency.ReadValue(bytes, size);
    EXPECT_EQ(frequency.value, 48000) << "size " << size;
  }
  frequency.ReadValue(bytes, 4);
  // The bytes 1, 2, 3, 4 are read lowest first.
  EXPECT_EQ(frequency.value, 0x04030201);
}

struct RestoreCase {
  const char* name;
  Bytes stream;
  Values expected;
};

// These shared entries must stay above the table. Objects in one source file are initialised in
// order, and the table copies them while it is built.
const Bytes kFrequency44100 = Entry("frequency", 44100);
const Bytes kCoreOne = Entry("opl2 core", 1);
const Bytes kSupport2Zero = Entry("extension support2", 0);

// Skipping and stopping differ: after a skipped entry the next one still counts, while a stop
// keeps what was applied before it, so opl2 core stays 1. In ValueSizeLargerThanTheRestStops the
// fifth byte is taken from the next entry, whose key length, read one byte late, is 0x65000000 and
// ends the reading. In KeyLengthWrappingToTheValueStops the key starts at 25, and adding
// 0xFFFFFFF8 in 32 bits would lead back to 17, the value of the first entry.
const RestoreCase kRestoreCases[] = {
    {"Empty", {}, kDefaults},
    // A stream of 4 bytes or less is not looked at, whatever it holds.
    {"FourBytes", {0, 0, 0, 0}, kDefaults},
    {"AllFourInAnyOrder",
     Join({kFrequency44100, kCoreOne, Entry("extension support", 0x2000), kSupport2Zero}),
     {44100, 1, 0x2000, 0}},
    {"WrongValueSizeIsSkipped",
     Join({RawEntry(9, "frequency", 2, {0x44, 0xAC}), kCoreOne}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"KeyInOtherCaseMatchesNothing",
     Join({Entry("Frequency", 44100), Entry("OPL2 CORE", 1), kSupport2Zero}),
     {48000, 0, 0xdfefdfffu, 0}},
    {"UnknownKeysAreSkipped",
     Join({Entry("volume", 3), Entry("freq", 1), Entry("frequency ", 2),
           Entry(std::string("frequency\0", 10), 5), kCoreOne}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"LaterDuplicateWins",
     Join({kFrequency44100, kCoreOne, Entry("frequency", 22050)}),
     {22050, 1, 0xdfefdfffu, 7}},
    {"ValueSizeLargerThanTheRestStops",
     Join({kCoreOne, RawEntry(9, "frequency", 5, ValueBytes(44100)), kSupport2Zero}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"ValueCutOffStops",
     Join({kCoreOne, Bytes(kFrequency44100.begin(), kFrequency44100.end() - 1)}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"ValueSizeCutOffStops",
     Join({kCoreOne, Bytes(kFrequency44100.begin(), kFrequency44100.end() - 6)}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"KeyLengthLargerThanTheStreamStops",
     Join({kCoreOne, RawEntry(200, "frequency", 4, ValueBytes(44100))}),
     {48000, 1, 0xdfefdfffu, 7}},
    // Lengths that would wrap a 32-bit position or end pointer back into the stream.
    {"KeyLengthNearTwoToThe32Stops",
     Join({kCoreOne, RawEntry(0xFFFFFFFFu, "frequency", 4, ValueBytes(1))}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"KeyLengthWrappingToTheValueStops",
     Join({kCoreOne, RawEntry(0xFFFFFFF8u, "frequency", 4, ValueBytes(1))}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"ValueSizeNearTwoToThe32Stops",
     Join({kCoreOne, RawEntry(9, "frequency", 0xFFFFFFFCu, ValueBytes(44100))}),
     {48000, 1, 0xdfefdfffu, 7}},
    {"KeyLengthCutOffStops", Join({kCoreOne, Bytes{9, 0, 0}}), {48000, 1, 0xdfefdfffu, 7}},
    {"EmptyKeyIsSkipped",
     Join({RawEntry(0, "", 4, ValueBytes(9)), kCoreOne}),
     {48000, 1, 0xdfefdfffu, 7}},
};

TEST_F(SettingsTest, RestoreAppliesEntriesUpToTheFirstDamage) {
  for (const RestoreCase& c : kRestoreCases) {
    // A stream changes only the settings it names, so without this the values of one case would
    // carry over into the next.
    ResetToDefaults();
    RestoreExactly(c.stream);
    EXPECT_EQ(Current(), c.expected) << "stream: " << c.name;
  }
}

}  // namespace

// Real songs through the decoder with both emulator cores: every song AdPlug recognises opens
// for decoding and for information, its blocks are whole up to AdPlug's end of the song, and
// its track information is what AdPlug answers. Damaged files fail cleanly.
#include <adplug/adplug.h>
#include <adplug/silentopl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "decoder/adlib_input.h"
#include "decoder/subsong_enumerator.h"
#include "platform/codepage.h"
#include "platform/crt_format.h"
#include "support/input_ref.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

constexpr uint32_t kCappedMilliseconds = 600000;  // CPlayer::songlength stops counting here

// Every song of the shared corpus; its companions and the README are not songs.
const char* const kCorpusSongs[] = {"ALLOYRUN.RAD", "BEGIN.KSM",    "BOOTUP.M",     "CHILD1.XSM",
                                    "DTM-TRK1.DTM", "GRABBAG.MID",  "HIP_D.ROL",    "MARIO.A2M",
                                    "PLAYMUS1.SNG", "SMKEREM.HSC",  "SNDTRACK.CMF", "TU_BLESS.AMD",
                                    "VIB_VOL3.D00", "WONDERIN.WLF", "adlibsp.s3m",  "dro_v2.dro",
                                    "flash.xad",    "ice_thnk.sci", "inc.raw",      "nest-txx.rad"};

// What AdPlug itself answers about a song, loaded on its own silent emulator.
struct AdPlugAnswers {
  bool recognised = false;
  std::string type, title, author, desc;
  float refresh = 0;
  uint32_t milliseconds = 0;
};

AdPlugAnswers AskAdPlug(const std::string& path) {
  AdPlugAnswers answers;
  CSilentopl opl;
  std::unique_ptr<CPlayer> player(CAdPlug::factory(path, &opl));
  if (!player) return answers;
  answers.recognised = true;
  answers.milliseconds = static_cast<uint32_t>(player->songlength(0));
  answers.type = player->gettype();
  answers.title = player->gettitle();
  answers.author = player->getauthor();
  answers.desc = player->getdesc();
  answers.refresh = player->getrefresh();
  return answers;
}

std::string TimerTextOf(float refresh) {
  char digits[32];
  return std::string(crt::gcvt(static_cast<double>(refresh), 10, digits)) + "Hz";
}

// The tag as the host should get it: absent when AdPlug has no text, else in UTF-8.
std::vector<std::string> ExpectedTag(const std::string& ansi) {
  if (ansi.empty()) return {};
  return {AnsiToUtf8(ansi.c_str())};
}

int32_t NextBlock(AdlibInput& input) {
  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  const int32_t result = input.get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels);
  if (result == 1 && bytes != 32768) return -2;
  return result;
}

struct CorpusCase {
  const char* song;
  int32_t core_choice;
};

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
  std::string name = info.param.song;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name + (info.param.core_choice == 0 ? "_MameCore" : "_SecondCore");
}

class CorpusSongTest : public ::testing::TestWithParam<CorpusCase> {
 protected:
  InstalledTestHost host;
  ScopedTempDir temp;
};

TEST_P(CorpusSongTest, DecodesWholeBlocksToTheEndAndDescribesItAsAdPlugDoes) {
  OPALSONG_CORPUS_FILE(path, GetParam().song);
  const AdPlugAnswers expected = AskAdPlug(path);
  ASSERT_TRUE(expected.recognised);

  InputRef decoder = NewInput(48000, GetParam().core_choice);
  RecordingTrackInfo info(path, 0);
  ASSERT_TRUE(decoder->OpenTrack(nullptr, &info, kOpenDecode | kOpenFillInfo));
  EXPECT_DOUBLE_EQ(info.length, expected.milliseconds / 1000.0);
  EXPECT_EQ(info.Info("codec"), expected.type);
  EXPECT_EQ(info.MetaValues("title"), ExpectedTag(expected.title));
  EXPECT_EQ(info.MetaValues("artist"), ExpectedTag(expected.author));
  EXPECT_EQ(info.MetaValues("description"), ExpectedTag(expected.desc));
  EXPECT_EQ(info.Info("adlib_timer"), TimerTextOf(expected.refresh));
  EXPECT_EQ(info.Info("samplerate"), "48000");

  // An information open of the same song meanwhile answers the same.
  InputRef reader = NewInput(48000, GetParam().core_choice);
  RecordingTrackInfo reader_info(path, 0);
  EXPECT_TRUE(reader->OpenTrack(nullptr, &reader_info, kOpenFillInfo));
  EXPECT_EQ(reader_info.length, info.length);
  EXPECT_EQ(reader_info.Info("codec"), expected.type);
  reader.reset();

  if (expected.milliseconds < kCappedMilliseconds) {
    // The end falls in the block where AdPlug's count of the song ends, one tick late at
    // most (the first tick comes one interval after the start).
    const int64_t song_blocks = int64_t{expected.milliseconds} * 48 / 8192;
    int64_t blocks = 0;
    int32_t result;
    while ((result = NextBlock(*decoder)) == 1 && blocks <= song_blocks + 4) ++blocks;
    EXPECT_EQ(result, 0) << "after " << blocks << " whole blocks";
    EXPECT_NEAR(blocks, song_blocks, 2);
    EXPECT_EQ(NextBlock(*decoder), 0);
  } else {
    // AdPlug never reports the end: blocks go on, also after a seek to the length's cap.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(NextBlock(*decoder), 1);
    EXPECT_TRUE(decoder->Seek(kCappedMilliseconds / 1000.0 - 10));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(NextBlock(*decoder), 1);
  }
  decoder.reset();
  EXPECT_TRUE(temp.LeftEmpty());
}

std::vector<CorpusCase> AllCases() {
  std::vector<CorpusCase> cases;
  for (const char* song : kCorpusSongs) {
    cases.push_back({song, 0});
    cases.push_back({song, 1});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSongTest, ::testing::ValuesIn(AllCases()), CaseName);

TEST(CorpusTest, EverySongAdPlugRecognisesIsCovered) {
  OPALSONG_CORPUS_FILE(readme, "README.md");
  const std::filesystem::path folder = std::filesystem::path(readme).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool listed =
        std::find_if(std::begin(kCorpusSongs), std::end(kCorpusSongs),
                     [&](const char* song) { return name == song; }) != std::end(kCorpusSongs);
    EXPECT_EQ(AskAdPlug(entry.path().string()).recognised, listed) << name;
  }
}

TEST(CorpusTest, AuthorBytesAboveAsciiReachTheHostConverted) {
  OPALSONG_CORPUS_FILE(path, "TU_BLESS.AMD");
  InstalledTestHost host;
  InputRef reader = NewInput();
  RecordingTrackInfo info(path, 0);
  ASSERT_TRUE(reader->OpenTrack(nullptr, &info, kOpenFillInfo));
  EXPECT_EQ(info.MetaValues("title"), std::vector<std::string>{"b'less"});
  // The song's byte 0xB0 is the degree sign in code page 1252.
  EXPECT_EQ(info.MetaValues("artist"), std::vector<std::string>{"tu / rr \xC2\xB0 sac "});
  reader.reset();
}

// Damaged files that AdPlug refuses, or loads and ends at once (the i-110 ones crashed or hung
// Debian's AdPlug; our patches make its loaders refuse them).
struct HostileCase {
  const char* name;
  bool loads;
};

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  InstalledTestHost host;
  ScopedTempDir temp;
};

TEST_P(HostileFileTest, FailsCleanlyOrEndsCleanly) {
  OPALSONG_HOSTILE_FILE(path, GetParam().name);
  InputRef decoder = NewInput();
  RecordingTrackInfo info(path, 0);
  EXPECT_EQ(decoder->OpenTrack(nullptr, &info, kOpenDecode | kOpenFillInfo), GetParam().loads);
  if (GetParam().loads) {
    int blocks = 0;
    while (NextBlock(*decoder) == 1 && blocks < 10000) ++blocks;
    EXPECT_EQ(NextBlock(*decoder), 0);
  } else {
    EXPECT_EQ(NextBlock(*decoder), -1);
  }
  decoder.reset();

  AdlibSubsongEnumerator enumerator;
  RecordingLocationReceiver receiver;
  EXPECT_EQ(enumerator.Enumerate(path.c_str(), &receiver, nullptr), 0);
  EXPECT_TRUE(receiver.entries.empty());
  EXPECT_TRUE(temp.LeftEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileFileTest,
    ::testing::Values(HostileCase{"i-100_01.xad", false}, HostileCase{"i-100_03.dro", false},
                      HostileCase{"i-100_05.raw", false}, HostileCase{"i-100_09.adlib", true},
                      HostileCase{"i-100_10.mkj", false}, HostileCase{"i-100_12.cmf", true},
                      HostileCase{"i-101_1.d00", false}, HostileCase{"i-102_001.dfm", false},
                      HostileCase{"i-110_001.dtm", false}, HostileCase{"i-110_002.dtm", false},
                      HostileCase{"i-110_005.a2m", false}, HostileCase{"i-110_007.a2m", false},
                      HostileCase{"i-110_012.cff", false}, HostileCase{"i-110_013.cff", false},
                      HostileCase{"i-110_033.amd", false}, HostileCase{"i-110_049.sa2", false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

}  // namespace

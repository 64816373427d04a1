// Valid songs are untouched by our patches to AdPlug: the component as built, and the same
// component linked against Debian's own unpatched AdPlug, decode every corpus song alike on the
// MAME core, sample for sample at both usual rates and after a seek, and describe it alike.
// The songs of the players the component does not claim read and sound alike through
// AdPlug itself, ours and Debian's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "program_run.h"
#include "reference_decoder.h"
#include "support/test_host.h"

namespace {

constexpr size_t kMaxSeconds = 120;   // of each decode; songs that never end stop here
constexpr double kSeekSeconds = 10;   // decoded after the seek

const char* const kSongs[] = {"ALLOYRUN.RAD", "BEGIN.KSM",   "BOOTUP.M",     "CHILD1.XSM",
                              "DTM-TRK1.DTM", "GRABBAG.MID", "HIP_D.ROL",    "MARIO.A2M",
                              "PLAYMUS1.SNG", "SMKEREM.HSC", "SNDTRACK.CMF", "TU_BLESS.AMD",
                              "VIB_VOL3.D00", "WONDERIN.WLF", "adlibsp.s3m", "dro_v2.dro",
                              "flash.xad",    "ice_thnk.sci", "inc.raw",      "nest-txx.rad"};

struct Case {
  const char* song;
  int32_t rate;
};

std::string FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at.first == a.end() && at.second == b.end()) return "none";
  return "frame " + std::to_string((at.first - a.begin()) / 2) + " (" + std::to_string(a.size()) +
         " against " + std::to_string(b.size()) + " samples)";
}

// Where our patches mend what Debian's library answers: ALLOYRUN.RAD's list of instruments
// skips numbers, whose names came from uninitialised memory there (empty now).
bool Mended(const std::string& song, const std::string& field) {
  return song == "ALLOYRUN.RAD" && field == "instrument";
}

FieldPairs Unmended(const std::string& song, FieldPairs fields) {
  fields.erase(std::remove_if(fields.begin(), fields.end(),
                              [&](const auto& field) { return Mended(song, field.first); }),
               fields.end());
  return fields;
}

void ExpectAlike(const std::string& song, const ReferenceTrack& ours,
                 const ReferenceTrack& debian) {
  ASSERT_TRUE(debian.opened);
  ASSERT_TRUE(ours.opened);
  EXPECT_EQ(ours.sample_rate, debian.sample_rate);
  EXPECT_EQ(ours.blocks, debian.blocks);
  EXPECT_TRUE(ours.samples == debian.samples)
      << "first difference at " << FirstDifference(ours.samples, debian.samples);
  EXPECT_EQ(ours.length, debian.length);
  EXPECT_EQ(Unmended(song, ours.meta), Unmended(song, debian.meta));
  EXPECT_EQ(ours.info, debian.info);
}

class DebianAdPlugTest : public ::testing::TestWithParam<Case> {};

TEST_P(DebianAdPlugTest, SongDecodesAndReadsAsWithDebiansLibrary) {
#if defined(__SANITIZE_ADDRESS__)
  // Debian's library is not built for AddressSanitizer and reads past the AMD player's
  // instrument names itself; the comparison of values belongs to the normal build.
  GTEST_SKIP() << "compared in the normal build";
#endif
  OPALSONG_CORPUS_FILE(path, GetParam().song);
  const int32_t rate = GetParam().rate;
  const ComponentChoice ours{OPALSONG_COMPONENT_PATH, rate, 0};
  const ComponentChoice debian{OPALSONG_DEBIAN_COMPONENT_PATH, rate, 0};
  const size_t frames = kMaxSeconds * static_cast<size_t>(rate);

  const char* song = GetParam().song;
  const ReferenceTrack whole = DecodeWithComponent(ours, path, 0, 0, frames);
  ExpectAlike(song, whole, DecodeWithComponent(debian, path, 0, 0, frames));

  const double from = std::min(whole.length, double{kMaxSeconds}) / 2;
  const size_t after = static_cast<size_t>(kSeekSeconds * rate);
  const ReferenceTrack seeked = DecodeWithComponent(ours, path, 0, from, after);
  ExpectAlike(song, seeked, DecodeWithComponent(debian, path, 0, from, after));
  // What is mended answers the same at every load: a version 1 RAD tune names none of its
  // instruments, so every name (one per line) is empty.
  EXPECT_EQ(seeked.meta, whole.meta);
  for (const auto& [field, value] : whole.meta) {
    if (!Mended(song, field)) continue;
    EXPECT_EQ(value.find_first_not_of("\r\n"), std::string::npos) << field << ": " << value;
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const char* song : kSongs)
    for (int32_t rate : {48000, 44100}) cases.push_back({song, rate});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DebianAdPlugTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.song;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name + "_" + std::to_string(info.param.rate);
                         });

// The songs of ../shared/players, one for each player whose extensions are not claimed.
const char* const kPlayerSongs[] = {"RI051.RIX",  "EOBSOUND.ADL", "DEMO4.JBM",    "menu.got",
                                    "blaster2.msc", "lines1.mus", "Flying.mdi",   "YsBattle.vgm",
                                    "ending.sop", "SAVAGE.HSQ",   "bmf1_1.bmf"};

class DebianAdPlugPlayersTest : public ::testing::TestWithParam<const char*> {};

// Type, texts, instruments, and each subsong's length and first 20 s on the MAME core.
TEST_P(DebianAdPlugPlayersTest, SongReadsAndSoundsAsWithDebiansLibrary) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "compared in the normal build";
#endif
  OPALSONG_SHARED_FILE(path, "players", GetParam());
  const std::string ours = CommandOutput(std::string(OPALSONG_ADPLUG_DUMP) + " '" + path + "'");
  EXPECT_NE(ours.find("\nsubsong 0: "), std::string::npos) << ours;  // loaded and played
  EXPECT_EQ(ours, CommandOutput(std::string(OPALSONG_ADPLUG_DUMP_DEBIAN) + " '" + path + "'"));
}

INSTANTIATE_TEST_SUITE_P(Players, DebianAdPlugPlayersTest, ::testing::ValuesIn(kPlayerSongs),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

}  // namespace

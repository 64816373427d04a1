// Track information from a scripted player: every field, its order, its conditions, the
// code-page conversion of AdPlug's texts and the "adlib_timer" form.
#include "decoder/track_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_host_objects.h"
#include "support/scripted_player.h"

namespace {

// Fills a recording track info from a scripted player and compares what was written. Each test
// sets the player's texts, rates or end, builds a RecordingTrackInfo from a path and a location
// number, and calls FillTrackInfo. The record keeps the values and, in `writes`, the order of the
// calls. At the 10 Hz set here a length in seconds is the counted ticks divided by ten, unless a
// test changes the refresh.
class TrackInfoTest : public ::testing::Test {
 protected:
  TrackInfoTest() {
    player.type = "Scripted Format (version 2)";
    player.refresh = 10.0f;  // 100 ms per tick
  }

  // Declared before the player, which is given its address.
  RecordingOpl opl;
  ScriptedPlayer player{&opl};
};

TEST_F(TrackInfoTest, WritesEveryFieldInOrder) {
  player.title = "Song";
  player.author = "Someone";
  player.desc = "About it";
  player.speed = 6;
  player.refresh = 70.0f;
  // The empty name in the middle has to keep its own line, so that the names after it stay at
  // their position.
  player.instruments = {"Bass", "", "Snare"};
  RecordingTrackInfo info("/music/song.d00", 3);

  EXPECT_TRUE(FillTrackInfo(player, 44100, &info));

  EXPECT_EQ(info.writes,
            (std::vector<std::string>{"meta tracknumber", "length", "info samplerate",
                                      "info channels", "info bitspersample", "info codec",
                                      "meta title", "meta artist", "meta description",
                                      "meta instrument", "info adlib_speed", "info adlib_timer"}));
  EXPECT_EQ(info.MetaValues("tracknumber"), std::vector<std::string>{"3"});
  EXPECT_EQ(info.Info("samplerate"), "44100");
  EXPECT_EQ(info.Info("channels"), "2");
  EXPECT_EQ(info.Info("bitspersample"), "16");
  EXPECT_EQ(info.Info("codec"), "Scripted Format (version 2)");
  EXPECT_EQ(info.MetaValues("title"), std::vector<std::string>{"Song"});
  EXPECT_EQ(info.MetaValues("artist"), std::vector<std::string>{"Someone"});
  EXPECT_EQ(info.MetaValues("description"), std::vector<std::string>{"About it"});
  EXPECT_EQ(info.MetaValues("instrument"), std::vector<std::string>{"Bass\r\n\r\nSnare\r\n"});
  // 4 + 0 + 5 letters and three line ends of two bytes make 15, so no terminating zero is counted
  // in.
  EXPECT_EQ(info.MetaValues("instrument")[0].size(), 15u);
  EXPECT_EQ(info.Info("adlib_speed"), "6");
  EXPECT_EQ(info.Info("adlib_timer"), "70.Hz");
}

TEST_F(TrackInfoTest, NumberKGivesTheLengthOfSubsongKMinusOneAndLeavesItRewound) {
  // The 906th tick is the one that reports the end, and it adds no time.
  player.end_after = 906;  // 905 ticks of 100 ms before the end
  RecordingTrackInfo info("/music/song.d00", 3);
  FillTrackInfo(player, 48000, &info);
  EXPECT_DOUBLE_EQ(info.length, 90.5);
  // Number 3 is subsong 2. The second rewind matters because counting has run the player to its
  // end.
  EXPECT_EQ(player.rewinds, (std::vector<int>{2, 2})) << "counted from, and left at, its start";
}

// A location number and what it selects. Numbers from 1 up mean subsong number - 1 and are written
// as the track number; 0 and below mean subsong 0 without one.
struct NumberCase {
  int32_t number;
  int subsong;
  bool tracknumber;
};

// Takes the parameter through WithParamInterface because TrackInfoTest is already a gtest Test;
// TestWithParam would bring in that base a second time.
class LocationNumberTest : public TrackInfoTest,
                           public ::testing::WithParamInterface<NumberCase> {};

TEST_P(LocationNumberTest, SelectsTheSubsongAndTheTrackNumber) {
  RecordingTrackInfo info("/music/song.d00", GetParam().number);
  FillTrackInfo(player, 48000, &info);
  // The first rewind is the one before counting, so it names the subsong that was measured.
  EXPECT_EQ(player.rewinds.front(), GetParam().subsong);
  EXPECT_EQ(info.MetaValues("tracknumber").size(), GetParam().tracknumber ? 1u : 0u);
}

// 0 and 1 select the same subsong and differ only in the track number.
INSTANTIATE_TEST_SUITE_P(Numbers, LocationNumberTest,
                         ::testing::Values(NumberCase{0, 0, false}, NumberCase{-2, 0, false},
                                           NumberCase{1, 0, true}, NumberCase{12, 11, true}));

TEST_F(TrackInfoTest, TrackNumberReplacesEveryCaseOfItButTagsAreAddedBeside) {
  RecordingTrackInfo info("/music/song.d00", 2);
  info.AddMeta("TRACKNUMBER", "7");
  info.AddMeta("title", "Kept");
  info.AddMeta("TrackNumber", "8");
  // Drops the records of the setup calls above, so that the list starts with the first write of
  // FillTrackInfo.
  info.writes.clear();
  player.title = "Added";

  FillTrackInfo(player, 48000, &info);

  // Removed from the last to the first, then the new one added.
  EXPECT_EQ(
      std::vector<std::string>(info.writes.begin(), info.writes.begin() + 3),
      (std::vector<std::string>{"remove TrackNumber", "remove TRACKNUMBER", "meta tracknumber"}));
  EXPECT_EQ(info.MetaValues("tracknumber"), std::vector<std::string>{"2"});
  // The record looks names up by exact case, so a leftover in the other spelling would be found
  // only by asking for it.
  EXPECT_TRUE(info.MetaValues("TRACKNUMBER").empty());
  EXPECT_EQ(info.MetaValues("title"), (std::vector<std::string>{"Kept", "Added"}));
}

TEST_F(TrackInfoTest, AbsentTextsSpeedAndInstrumentsWriteNothing) {
  RecordingTrackInfo info("/music/song.d00", 0);
  FillTrackInfo(player, 48000, &info);
  // Number 0 matters here: a positive one would add a track number to the otherwise empty tags.
  EXPECT_TRUE(info.meta.empty());
  EXPECT_FALSE(info.HasInfo("adlib_speed"));
  EXPECT_EQ(info.Info("adlib_timer"), "10.Hz");

  RecordingTrackInfo blank("/music/song.d00", 0);
  // A single space counts as a text and is passed on untrimmed.
  player.title = " ";
  FillTrackInfo(player, 48000, &blank);
  EXPECT_EQ(blank.MetaValues("title"), std::vector<std::string>{" "});
}

// The cff, a2m and dfm players hand out fixed-size fields: one whose first byte is 0 is an
// empty text (the player then shows the file name), and a filled one ends at its first zero.
TEST_F(TrackInfoTest, FixedSizeTextsAreEmptyWhenTheirFirstByteIsZero) {
  player.title = std::string(20, '\0');
  // The explicit lengths keep the bytes behind the zero; a string built from the bare literal
  // would end at the first one and test nothing.
  player.author = std::string("\0left over", 11);
  player.desc = std::string("Intro\0\0\0\0\0", 10);
  RecordingTrackInfo info("/music/song.cff", 0);
  FillTrackInfo(player, 48000, &info);
  EXPECT_TRUE(info.MetaValues("title").empty());
  EXPECT_TRUE(info.MetaValues("artist").empty());
  EXPECT_EQ(info.MetaValues("description"), std::vector<std::string>{"Intro"});
}

TEST_F(TrackInfoTest, AnsiTextsReachTheHostAsUtf8) {
  player.title = "Caf\xE9";
  player.author = "\x80 and \x9D";  // the euro sign, and a byte the code page leaves unassigned
  player.instruments = {"\xE9t\xE9", "plain"};
  player.type = "Type";
  RecordingTrackInfo info("/music/song.d00", 0);
  FillTrackInfo(player, 48000, &info);
  EXPECT_EQ(info.MetaValues("title"), std::vector<std::string>{"Caf\xC3\xA9"});
  // The euro sign becomes three bytes. The unassigned 0x9D keeps its value as U+009D, which takes
  // two bytes in UTF-8, and is neither dropped nor replaced.
  EXPECT_EQ(info.MetaValues("artist"), std::vector<std::string>{"\xE2\x82\xAC and \xC2\x9D"});
  EXPECT_EQ(info.MetaValues("instrument"),
            std::vector<std::string>{"\xC3\xA9t\xC3\xA9\r\nplain\r\n"});
}

TEST_F(TrackInfoTest, InstrumentNamesEndAtTheirFirstZeroByte) {
  // Five letters, the zero and four more bytes make the 10. Only the name is cut at the zero: its
  // line end and the next name still follow.
  player.instruments = {std::string("Organ\0junk", 10), "Flute"};
  RecordingTrackInfo info("/music/song.d00", 0);
  FillTrackInfo(player, 48000, &info);
  EXPECT_EQ(info.MetaValues("instrument"), std::vector<std::string>{"Organ\r\nFlute\r\n"});
}

TEST_F(TrackInfoTest, SongThatEndsAtOnceHasLengthZero) {
  // The very first tick reports the end, so no tick is counted.
  player.end_after = 1;
  RecordingTrackInfo info("/music/song.d00", 0);
  FillTrackInfo(player, 48000, &info);
  EXPECT_EQ(info.length, 0.0);
}

TEST_F(TrackInfoTest, SongThatNeverEndsIsCountedToAboutTenMinutes) {
  RecordingTrackInfo info("/music/song.d00", 0);
  FillTrackInfo(player, 48000, &info);
  // The player has no end set, so the counting has to stop by itself. 600 seconds are 6000 ticks
  // of 100 ms, and the tolerance allows two ticks either way.
  EXPECT_NEAR(info.length, 600.0, 0.2);
}

struct TimerCase {
  float refresh;
  const char* text;
};

class AdlibTimerTest : public ::testing::TestWithParam<TimerCase> {};

// Compares characters, not numbers, because the exact spelling is what counts: the bare point, the
// dropped zeros and the three-digit exponent.
TEST_P(AdlibTimerTest, IsTheRuntimeFormWithTenDigits) {
  EXPECT_STREQ(AdlibTimerText(GetParam().refresh).text, GetParam().text);
}

// Ten significant digits show the float's own error: 18.2f is about 18.2000007629 and gives
// 18.20000076. Trailing zeros go but the point stays, as in "70.". 1e10 has eleven digits before
// the point, one too many, and so turns exponential.
INSTANTIATE_TEST_SUITE_P(Rates, AdlibTimerTest,
                         ::testing::Values(TimerCase{70.0f, "70.Hz"}, TimerCase{1000.0f, "1000.Hz"},
                                           TimerCase{0.5f, "0.5Hz"},
                                           TimerCase{18.2f, "18.20000076Hz"},
                                           TimerCase{18.2067604f, "18.20676041Hz"},
                                           // Below 0.1: exponential, from the float's value.
                                           TimerCase{0.0625f, "6.25e-002Hz"},
                                           TimerCase{0.05f, "5.000000075e-002Hz"},
                                           TimerCase{1e10f, "1.e+010Hz"}));

}  // namespace

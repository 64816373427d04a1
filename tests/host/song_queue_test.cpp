// The order a queue plays in, and the names of the files it is written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hostapp/output/output_names.h"
#include "hostapp/output/song_order.h"

namespace {

// The songs `order` plays, moving on until it is done or `most` have played.
std::vector<size_t> Played(SongOrder* order, size_t most) {
  // The current song is taken before the first Next, as a new order already stands on one. The
  // loop tests the size before it calls Next, so the order is left on the last song listed and the
  // tests can go on from there.
  std::vector<size_t> played = {order->Current()};
  while (played.size() < most && order->Next()) played.push_back(order->Current());
  return played;
}

TEST(SongOrder, PlaysOnceInOrderOrRoundAndRound) {
  SongOrder once(3, false, false, 1);
  EXPECT_EQ(Played(&once, 10), (std::vector<size_t>{0, 1, 2}));
  // Place counts from 1, while Current gives an index from 0.
  EXPECT_EQ(once.Place(), 3u);
  EXPECT_FALSE(once.HasNext());

  SongOrder loop(3, false, true, 1);
  EXPECT_EQ(Played(&loop, 7), (std::vector<size_t>{0, 1, 2, 0, 1, 2, 0}));
  // Seven songs are two rounds of three and the first of the next, and Place starts again with
  // each round.
  EXPECT_EQ(loop.Place(), 1u);
  EXPECT_TRUE(loop.HasNext());
}

TEST(SongOrder, ShufflesEachRoundAndNeverPlaysASongTwiceInARow) {
  for (uint32_t seed = 0; seed < 50; ++seed) {
    SongOrder order(4, true, true, seed);
    const std::vector<size_t> played = Played(&order, 40);
    ASSERT_EQ(played.size(), 40u);
    for (size_t round = 0; round < 10; ++round) {
      // Sorted, the four songs of a round must be 0 to 3, so each plays once before one comes
      // again.
      std::vector<size_t> songs(played.begin() + round * 4, played.begin() + round * 4 + 4);
      std::sort(songs.begin(), songs.end());
      EXPECT_EQ(songs, (std::vector<size_t>{0, 1, 2, 3})) << "seed " << seed << " round " << round;
    }
    // Within a round the check above already rules out repeats. What this adds are the seams, such
    // as songs 3 and 4 of the list, where a new shuffle could begin with the song just played.
    for (size_t i = 1; i < played.size(); ++i)
      EXPECT_NE(played[i], played[i - 1]) << "seed " << seed << " at " << i;
  }
  // The order does change with the seed.
  std::set<std::vector<size_t>> orders;
  for (uint32_t seed = 0; seed < 20; ++seed) {
    SongOrder order(5, true, false, seed);
    orders.insert(Played(&order, 5));
  }
  // Five songs have 120 orders. Asking for more than 5 different ones out of 20 seeds shows that
  // the seed matters without fixing which order it gives.
  EXPECT_GT(orders.size(), 5u);
}

TEST(SongOrder, MovesBackAndPassesOverSongsThatCannotPlay) {
  SongOrder order(4, false, false, 1);
  EXPECT_FALSE(order.Previous());  // at the first song: it stays
  EXPECT_EQ(order.Current(), 0u);
  order.Next();
  // PassOver marks the current song but does not move; the Next after it goes from 1 to 2.
  order.PassOver();  // song 1 fails
  order.Next();
  EXPECT_EQ(order.Current(), 2u);
  EXPECT_TRUE(order.Previous());
  EXPECT_EQ(order.Current(), 0u);  // over song 1

  // Round and round with every song failing ends instead of trying for ever.
  SongOrder loop(2, false, true, 1);
  // Song 0 is out, so the round now consists of song 1 alone, and Next may come back to it.
  loop.PassOver();
  EXPECT_TRUE(loop.Next());
  EXPECT_EQ(loop.Current(), 1u);
  EXPECT_TRUE(loop.Next());  // the one song left, again
  EXPECT_EQ(loop.Current(), 1u);
  loop.PassOver();
  // With no song left to play even a looping order ends, or a caller that keeps calling Next would
  // not stop.
  EXPECT_FALSE(loop.HasNext());
  EXPECT_FALSE(loop.Next());
}

TEST(OutputKindOf, TellsTheDeviceStandardOutputOneFileAndAFilePerSong) {
  struct Case {
    const char* output;
    OutputKind kind;
    const char* pattern;
  };
  // A % in the name asks for a file per song. So does a slash at the end, which brings the default
  // pattern with it.
  const Case cases[] = {
      {"", OutputKind::kDevice, ""},
      {"-", OutputKind::kStdout, ""},
      {"vib.flac", OutputKind::kOneFile, ""},
      {"out/", OutputKind::kPerSong, "out/%n - %t.wav"},
      {"%n - %t.flac", OutputKind::kPerSong, "%n - %t.flac"},
      {"out/%f-%n.wav", OutputKind::kPerSong, "out/%f-%n.wav"},
  };
  for (const Case& c : cases) {
    std::string pattern;
    EXPECT_EQ(OutputKindOf(c.output, &pattern), c.kind) << c.output;
    EXPECT_EQ(pattern, c.pattern) << c.output;
  }
}

TEST(PatternProblem, RefusesUnknownFieldsOtherFormatsAndSharedNames) {
  struct Case {
    const char* pattern;
    size_t songs;
    const char* says;  // empty when taken
  };
  // %n is required only for more than one song, since two songs may share a title and would then
  // share a file; "%t.wav" is fine for one. "%%" is a plain percent sign and no field.
  const Case cases[] = {
      {"%n - %t.flac", 12, ""},
      {"%t.wav", 1, ""},
      {"100%%-%n.wav", 2, ""},
      {"%t.wav", 2, "need %n"},
      {"%n %x.wav", 2, "%x is no field"},
      {"%n.wav%", 2, "a % at the end is no field"},
      {"%n.ogg", 2, "must end in .wav or .flac"},
      {"%n - %t", 2, "must end in .wav or .flac"},
  };
  for (const Case& c : cases) {
    // The problem is an empty text when the pattern is taken. Otherwise only a part of the message
    // is compared.
    const std::string problem = PatternProblem(c.pattern, c.songs);
    if (*c.says == '\0') {
      EXPECT_EQ(problem, "") << c.pattern;
    } else {
      EXPECT_NE(problem.find(c.says), std::string::npos) << c.pattern << ": " << problem;
    }
  }
}

TEST(PatternFileName, FillsTheFieldsWithTextsFitForAFileName) {
  struct Case {
    const char* pattern;
    SongNaming song;
    std::string name;
  };
  // %n is padded to the digits of the song count: 3 of 12 gives "03", 7 of 120 gives "007". %f is
  // the file name without its last ending. A text is cut at 200 bytes, not counting ".wav": 150 +
  // 2 + 48 fills that exactly, while after 199 x's the two bytes of é would make 201, so the whole
  // character goes. Each character unfit for a name becomes one "_".
  const Case cases[] = {
      {"%n - %t.flac", {3, 12, "Volly3", "Vibrants", "VIB_VOL3.D00"}, "03 - Volly3.flac"},
      {"out/%n %a - %t.wav",
       {1, 2, "Volly3", "Vibrants", "VIB_VOL3.D00"},
       "out/1 Vibrants - Volly3.wav"},
      {"%n - %t.wav", {7, 120, "", "", "three.d00"}, "007 - three.wav"},  // no title: the file
      {"%f %%.wav", {1, 1, "T", "", "a.b.hsc"}, "a.b %.wav"},
      {"%t.wav", {1, 1, "AC/DC: \"Live\" <1>?*|\\x\t", "", "x.hsc"}, "AC_DC_ _Live_ _1_____x_.wav"},
      {"%t.wav", {1, 1, " ..Revelations (live)  ", "", "x.hsc"}, "Revelations (live).wav"},
      {"%t.wav", {1, 1, "...", "", "x.hsc"}, "x.wav"},  // nothing left of the title
      {"%t.wav",
       {1, 1, std::string(150, 'x') + "\xC3\xA9" + std::string(150, 'y'), "", "x.hsc"},
       std::string(150, 'x') + "\xC3\xA9" + std::string(48, 'y') + ".wav"},
      {"%t.wav",
       {1, 1, std::string(199, 'x') + "\xC3\xA9", "", "x.hsc"},
       std::string(199, 'x') + ".wav"},  // never half a character
  };
  for (const Case& c : cases) EXPECT_EQ(PatternFileName(c.pattern, c.song), c.name) << c.pattern;
}

}  // namespace

// What a person sees and types while a song plays: the keys read from a terminal's bytes,
// the status line and its cut to the terminal's width.
#include <gtest/gtest.h>

#include "hostapp/host_objects/key_commands.h"
#include "hostapp/host_objects/status_line.h"
#include "hostapp/output/song_player.h"

namespace {

using K = KeyCommand;

// Feeds bytes to the key decoder and text or a PlayStatus to the display functions, and compares
// the results with exact tables. The decoder carries state from one call to the next; the text
// functions are tested by their return values alone.
TEST(KeyDecoder, ReadsKeysAndTheArrowsAsTerminalsSendThem) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;  // what each read of the terminal gave
    std::vector<KeyCommand> commands;
  };
  const Case cases[] = {
      {"plain keys",
       {" pn><qQ?"},
       {K::kPause, K::kPause, K::kNext, K::kNext, K::kPrevious, K::kQuit, K::kQuit, K::kHelp}},
      {"other keys are passed over", {"xyz\r\n1"}, {}},
      {"arrows, normal and application mode",
       {"\x1b[C\x1b[D\x1b[A\x1b[B\x1bOC\x1bOD"},
       {K::kForward, K::kBack, K::kForwardMinute, K::kBackMinute, K::kForward, K::kBack}},
      {"arrows with a modifier", {"\x1b[1;5C\x1b[1;2D"}, {K::kForward, K::kBack}},
      {"a sequence cut off between reads", {"\x1b", "[", "1;5", "Cq"}, {K::kForward, K::kQuit}},
      {"other sequences are passed over, and what follows them is read",
       {"\x1b[3~\x1b[15~\x1b[200~n"},
       {K::kNext}},
      {"a lone escape, then keys", {"\x1b", "q"}, {K::kQuit}},
      {"escape twice, then an arrow", {"\x1b\x1b[C"}, {K::kForward}},
      {"a sequence far too long is no key", {"\x1b[" + std::string(40, '1') + "Cn"}, {K::kNext}},
  };
  for (const Case& c : cases) {
    // Each case starts with a new decoder, as an unfinished sequence is kept between calls to
    // Feed. In the split arrow, "Cq" completes the sequence begun three reads earlier, and its q
    // is then read as a key of its own.
    KeyDecoder decoder;
    std::vector<KeyCommand> commands;
    for (const std::string& read : c.reads)
      for (KeyCommand command : decoder.Feed(read)) commands.push_back(command);
    EXPECT_EQ(commands, c.commands) << c.what;
  }
}

TEST(FitToColumns, CutsWholeCharactersAndShowsControlsAsSpaces) {
  struct Case {
    std::string text;
    size_t columns;
    std::string shown;
  };
  // Width is counted in characters, not bytes: "Café " is six bytes but five columns, and the
  // sixth column takes all three bytes of the euro sign. Of an escape sequence just the escape
  // byte becomes a space; "[2J" stays as plain text.
  const Case cases[] = {
      {"1:02.9 / 1:10.0", 40, "1:02.9 / 1:10.0"},
      {"1:02.9 / 1:10.0", 6, "1:02.9"},
      {"Caf\xC3\xA9 \xE2\x82\xAC", 5, "Caf\xC3\xA9 "},  // é is one column
      {"Caf\xC3\xA9 \xE2\x82\xAC", 6, "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"a\tb\x1b[2Jc\x7f", 10, "a b [2Jc "},  // no sequence gets through
      {"x\xC2\x9By", 10, "x y"},              // nor a C1 control
      {"", 10, ""},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FitToColumns(c.text, c.columns), c.shown) << c.text;
}

TEST(TerminalSafe, KeepsTextLineBreaksAndTabsAndShowsOtherControlsAsSpaces) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // A C1 control is two bytes in UTF-8 but gives one space. The literal is split after \x9B
  // because a hex escape takes in every hex digit that follows, and the 2 would join it.
  const Case cases[] = {
      {"Caf\xC3\xA9\tb\nc\n", "Caf\xC3\xA9\tb\nc\n"},
      {"\x1b]52;c;bWFsd2FyZQ==\x07title", " ]52;c;bWFsd2FyZQ== title"},  // no sequence starts
      {"a\rb\x7f\x01", "a b  "},
      {"x\xC2\x9B" "2Jy\xC2\xA0z", "x 2Jy\xC2\xA0z"},  // C1 CSI goes, a no-break space stays
      {"bad\xff\xfe.hsc", "bad\xff\xfe.hsc"},              // bytes that are not UTF-8 stay
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.text;
}

TEST(PlayStatusText, ShowsThePositionTheEndThePlaceAndTheSong) {
  PlayStatus status;
  status.position = 62.94;
  status.end = 70;
  // Place, title and artist are not set yet, so their parts and the blanks before them are left
  // out.
  EXPECT_EQ(PlayStatusText(status), "1:02.9 / 1:10.0");
  status.place = 2;
  status.count = 5;
  status.title = "Volly3";
  status.artist = "Vibrants";
  EXPECT_EQ(PlayStatusText(status), "1:02.9 / 1:10.0  [2/5]  Volly3 by Vibrants");
  status.paused = true;
  status.title.clear();
  // With the title gone the artist keeps its "by", and the pause mark stands between the times and
  // the place.
  EXPECT_EQ(PlayStatusText(status), "1:02.9 / 1:10.0 (paused)  [2/5]  by Vibrants");
  PlayStatus file;
  file.position = 3;
  file.end = 3725;
  file.count = 1;
  file.speed = 41.25;
  file.title = "Three";
  // A count of 1 shows no place. 3725 seconds is 1 hour, 2 minutes and 5 seconds, so the end gains
  // an hours field while the position does without one; 41.25 is shown as x41.2.
  EXPECT_EQ(PlayStatusText(file), "0:03.0 / 1:02:05.0  x41.2  Three");
}

}  // namespace

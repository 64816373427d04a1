// What the user types: paths, seconds, and the nearest name for a slip.
#include <unistd.h>

#include <gtest/gtest.h>

#include "hostapp/commands/command_line.h"
#include "hostapp/host_objects/track_path.h"

namespace {

TEST(MakeTrackPath, GivesTheComponentPathTheArchiveAndTheMember) {
  char folder[4096];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  const std::string here = folder;
  struct Case {
    std::string typed, full, archive, member, name, extension;
  };
  const Case cases[] = {
      {"/m/SMKEREM.HSC", "/m/SMKEREM.HSC", "", "", "SMKEREM.HSC", "HSC"},
      {"a.d00", here + "/a.d00", "", "", "a.d00", "d00"},
      {"/m/./x//y.rad", "/m/x/y.rad", "", "", "y.rad", "rad"},
      {"/m/s.zip|d00/v.D00", "/m/s.zip|d00/v.D00", "/m/s.zip", "d00/v.D00", "v.D00", "D00"},
      {"/m/s.zip|./in\\x.hsc", "/m/s.zip|in/x.hsc", "/m/s.zip", "in/x.hsc", "x.hsc", "hsc"},
      {"/m/a|b|c.hsc", "/m/a|b|c.hsc", "/m/a", "b|c.hsc", "b|c.hsc", "hsc"},
      {"file:///m/My%20Song.hsc", "/m/My Song.hsc", "", "", "My Song.hsc", "hsc"},
      {"/m/noext", "/m/noext", "", "", "noext", ""},
      {"/m/.hidden", "/m/.hidden", "", "", ".hidden", "hidden"},
  };
  for (const Case& c : cases) {
    TrackPath path = MakeTrackPath(c.typed);
    EXPECT_EQ(path.full, c.full) << c.typed;
    EXPECT_EQ(path.archive, c.archive) << c.typed;
    EXPECT_EQ(path.member, c.member) << c.typed;
    EXPECT_EQ(path.Name(), c.name) << c.typed;
    EXPECT_EQ(path.Extension(), c.extension) << c.typed;
  }
}

TEST(ParseSeconds, TakesDecimalsAndMinutesAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    double seconds;
  };
  const Case cases[] = {
      {"90", true, 90},     {"90.5", true, 90.5},  {"1:30", true, 90},   {"1:30.5", true, 90.5},
      {"0:05", true, 5},    {"10:00", true, 600},  {"0", true, 0},       {"1:60", false, 0},
      {"-1", false, 0},     {"+1", false, 0},      {" 1", false, 0},     {"1s", false, 0},
      {"", false, 0},       {"inf", false, 0},     {"nan", false, 0},    {"1:", false, 0},
      {":30", false, 0},    {"1:-5", false, 0},
  };
  for (const Case& c : cases) {
    double seconds = -7;
    EXPECT_EQ(ParseSeconds(c.text, &seconds), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
  }
}

TEST(NearestName, SuggestsOnlyWhatIsNearEnoughToBeASlip) {
  const std::vector<std::string> commands = {"play", "info", "list", "scan", "prefs"};
  struct Case {
    const char* word;
    const char* nearest;
  };
  const Case cases[] = {
      {"pley", "play"}, {"lsit", "list"}, {"scna", "scan"}, {"pref", "prefs"},
      {"infos", "info"}, {"sacn", "scan"}, {"dance", ""}, {"p", ""}, {"", ""},
      {"plays", "play"}, {"prfs", "prefs"},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestName(c.word, commands), c.nearest) << c.word;
  EXPECT_EQ(DidYouMean("jsno", {"json", "subsong"}, "--"), " (did you mean --json?)");
  EXPECT_EQ(DidYouMean("zzzz", {"json"}, "--"), "");
}

}  // namespace

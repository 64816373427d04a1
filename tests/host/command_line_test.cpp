// What the user types: the command line, paths, seconds, and the nearest name for a slip.
#include "hostapp/commands/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/track_path.h"

namespace {

// The parser tests share this table, so a command added here is also covered by the help test,
// which walks its commands.
const ProgramGrammar kProgram = {
    "the program",
    {&kPlayCommand, &kInfoCommand, &kListCommand, &kScanCommand, &kPrefsCommand},
    nullptr};

// Covers parses that succeed: each case states the whole expected result, so an option or operand
// that ends up in the wrong place fails as surely as a missing one.
TEST(ParseCommandLine, GivesTheCommandItsOptionsAndOperandsInAnyOrder) {
  using Options = std::map<std::string, std::vector<std::string>>;
  using Words = std::vector<std::string>;
  struct Case {
    Words args;
    const char* command;  // null for none
    Words operands;
    Options options;
    Words rest;
  };
  // Option keys are the long names, even when the short form was typed, and a flag without a value
  // is stored as "true". A "--" before the first word is dropped, but one after that word stays in
  // rest, because parsing stops at a first word that names no command. In the "-q" case the global
  // option is consumed and the other three words remain.
  const Case cases[] = {
      {{"play", "s.hsc", "-o", "x.wav"}, "play", {"s.hsc"}, {{"output", {"x.wav"}}}, {}},
      {{"play", "-ox.wav", "--from=1:00", "s.hsc"},
       "play",
       {"s.hsc"},
       {{"output", {"x.wav"}}, {"from", {"1:00"}}},
       {}},
      // Every value is kept, in order; a single-valued option reads the last.
      {{"play", "--seconds", "3", "s.hsc", "--seconds=4"},
       "play",
       {"s.hsc"},
       {{"seconds", {"3", "4"}}},
       {}},
      {{"prefs", "--claim", "mid", "--claim=s3m", "--json"},
       "prefs",
       {},
       {{"claim", {"mid", "s3m"}}, {"json", {"true"}}},
       {}},
      {{"play", "--", "-odd.hsc"}, "play", {"-odd.hsc"}, {}, {}},
      {{"play", "-o", "-", "s.hsc"}, "play", {"s.hsc"}, {{"output", {"-"}}}, {}},
      // Folders named like commands are operands once a command is given.
      {{"scan", "a", "list", "play", "-j", "2"},
       "scan",
       {"a", "list", "play"},
       {{"jobs", {"2"}}},
       {}},
      {{"list", "info"}, "list", {"info"}, {}, {}},
      // A first word that names no command, and all after it, are left for the caller.
      {{"SONG.hsc", "-o", "x.wav"}, nullptr, {}, {}, {"SONG.hsc", "-o", "x.wav"}},
      {{"--", "SONG.hsc"}, nullptr, {}, {}, {"SONG.hsc"}},
      {{"-q", "SONG.hsc", "--", "-x.hsc"}, nullptr, {}, {}, {"SONG.hsc", "--", "-x.hsc"}},
      {{}, nullptr, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // The words joined again, so that a failure message shows which command line it concerns.
    std::string typed;
    for (const std::string& word : c.args) typed += word + " ";
    CommandLine line;
    int status = -1;
    // True means the caller should go on, and that holds even when no command was found, as with
    // an empty argument list.
    ASSERT_TRUE(ParseCommandLine(kProgram, c.args, &line, &status)) << typed;
    // Both sides become text, with "(none)" for null, so that a missing command compares and
    // prints like a name.
    EXPECT_EQ(line.command ? line.command->name : "(none)",
              std::string(c.command ? c.command : "(none)"))
        << typed;
    EXPECT_EQ(line.args.operands, c.operands) << typed;
    EXPECT_EQ(line.args.options, c.options) << typed;
    EXPECT_EQ(line.rest, c.rest) << typed;
  }

  // Global options stand before the command, after it, or among its operands.
  const std::vector<std::string> placements[] = {
      {"-q", "--config", "c.bin", "--component=x.so", "info", "s"},
      {"info", "s", "-q", "--config", "c.bin", "--component=x.so"},
      {"--config=c.bin", "info", "--quiet", "s", "--component", "x.so"},
  };
  for (const std::vector<std::string>& args : placements) {
    CommandLine line;
    int status = -1;
    ASSERT_TRUE(ParseCommandLine(kProgram, args, &line, &status)) << args[0];
    EXPECT_TRUE(line.globals.quiet) << args[0];
    EXPECT_EQ(line.globals.config_path, "c.bin") << args[0];
    EXPECT_EQ(line.globals.component_path, "x.so") << args[0];
    EXPECT_EQ(line.args.operands, std::vector<std::string>{"s"}) << args[0];
    // Global options must land in globals alone; one left among the command's own options would
    // fail here.
    EXPECT_TRUE(line.args.options.empty()) << args[0];
  }
  // --version asks for nothing else, wherever it stands.
  CommandLine line;
  int status = -1;
  // No missing operand is reported although play otherwise requires a path.
  ASSERT_TRUE(ParseCommandLine(kProgram, {"play", "--version"}, &line, &status));
  EXPECT_TRUE(line.version);
}

// Covers command lines that are refused: the parser must return false, set status 2 and explain
// the slip on standard error.
TEST(ParseCommandLine, RefusesSlipsWithTheUsageStatusAndNamesThem) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The operand cases pin each command's limits: play and scan need at least one path, info takes
  // no second operand and prefs takes none. Options are looked up per command, so --json is
  // unknown to play though prefs accepts it. A missing value is reported under the long name, even
  // for -o.
  const Case cases[] = {
      {{"play"}, "opalsong play: missing PATH...\nTry 'opalsong play --help'.\n"},
      {{"scan", "-j", "2"}, "opalsong scan: missing PATH...\n"},
      {{"info", "a", "b"}, "opalsong info: unexpected operand 'b'\n"},
      {{"prefs", "x"}, "opalsong prefs: unexpected operand 'x'\n"},
      {{"info", "--jsno"}, "opalsong info: unknown option --jsno (did you mean --json?)\n"},
      {{"info", "a", "--jsno=1"}, "unknown option --jsno (did you mean --json?)\n"},
      {{"play", "a", "--json"}, "opalsong play: unknown option --json\n"},
      {{"play", "a", "-x"}, "opalsong play: unknown option -x\n"},
      {{"play", "a", "-o"}, "opalsong play: option --output needs a value\n"},
      {{"--confg", "x"},
       "opalsong: unknown option --confg (did you mean --config?)\n"
       "Try 'opalsong --help'.\n"},
      {{"--config"}, "opalsong: option --config needs a value\n"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    // Starts at a value the parser is not expected to give, so that the check for 2 shows it was
    // really set.
    int status = -1;
    testing::internal::CaptureStderr();
    const bool go_on = ParseCommandLine(kProgram, c.args, &line, &status);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(go_on) << c.says;
    EXPECT_EQ(status, 2) << c.says;
    // Searches for a part of the output, so a case may leave out the closing hint; the cases that
    // include it also check its wording.
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

// The help is drawn from the same tables as the parser: every option it takes is in it.
TEST(ParseCommandLine, HelpListsEveryOptionOfTheCommandAndEndsTheRun) {
  for (const CommandGrammar* command : kProgram.commands) {
    CommandLine line;
    int status = -1;
    testing::internal::CaptureStdout();
    // Help wins over the operand check: play and scan get no path here, yet the run ends with
    // status 0.
    const bool go_on = ParseCommandLine(kProgram, {command->name, "-h"}, &line, &status);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(go_on);
    EXPECT_EQ(status, 0);
    // rfind with position 0 can match only at the start, so the usage line has to come first.
    EXPECT_EQ(help.rfind(std::string("Usage: opalsong [GLOBAL OPTIONS] ") + command->name, 0), 0u)
        << help;
    // Every option this host offers, and none it does not (--show: the Linux host has no
    // screen to show the page on).
    for (const OptionGrammar& o : command->options)
      EXPECT_EQ(help.find(std::string("--") + o.name + " ") != std::string::npos,
                !o.offered || o.offered())
          << o.name << "\n" << help;
  }
  // The program's own help must list each command by name, indented by two spaces.
  testing::internal::CaptureStdout();
  CommandLine line;
  int status = -1;
  EXPECT_FALSE(ParseCommandLine(kProgram, {"--help"}, &line, &status));
  const std::string help = testing::internal::GetCapturedStdout();
  for (const CommandGrammar* command : kProgram.commands)
    EXPECT_NE(help.find(std::string("  ") + command->name + " "), std::string::npos) << help;
}

// Checks how typed text becomes an absolute path, and how an archive and its member are split from
// it.
TEST(MakeTrackPath, GivesTheComponentPathTheArchiveAndTheMember) {
  char folder[4096];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  const std::string here = folder;
  struct Case {
    std::string typed, full, archive, member, name, extension;
  };
  // The first '|' separates archive from member, so in "/m/a|b|c.hsc" the member is "b|c.hsc".
  // Inside a member, backslashes become slashes and a leading "./" goes away. A file URL loses its
  // scheme and has %20 decoded if its host is empty or localhost in any case. The extension keeps
  // its case, and a leading dot counts: ".hidden" has the extension "hidden".
  const Case cases[] = {
      {"/m/SMKEREM.HSC", "/m/SMKEREM.HSC", "", "", "SMKEREM.HSC", "HSC"},
      {"a.d00", here + "/a.d00", "", "", "a.d00", "d00"},
      {"/m/./x//y.rad", "/m/x/y.rad", "", "", "y.rad", "rad"},
      {"/m/s.zip|d00/v.D00", "/m/s.zip|d00/v.D00", "/m/s.zip", "d00/v.D00", "v.D00", "D00"},
      {"/m/s.zip|./in\\x.hsc", "/m/s.zip|in/x.hsc", "/m/s.zip", "in/x.hsc", "x.hsc", "hsc"},
      {"/m/a|b|c.hsc", "/m/a|b|c.hsc", "/m/a", "b|c.hsc", "b|c.hsc", "hsc"},
      {"file:///m/My%20Song.hsc", "/m/My Song.hsc", "", "", "My Song.hsc", "hsc"},
      {"FILE://LocalHost/m/a.hsc", "/m/a.hsc", "", "", "a.hsc", "hsc"},
      // Another machine's file keeps its URL, which PathTextProblem refuses.
      {"file://otherhost/m/a.hsc", "file://otherhost/m/a.hsc", "", "", "a.hsc", "hsc"},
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
    // A path is accepted exactly when its full form starts with '/', which in these cases leaves
    // only the other machine's URL refused.
    EXPECT_EQ(PathTextProblem(path).empty(), c.full[0] == '/') << c.typed;
  }
}

// Checks which time notations are accepted and what they amount to in seconds.
TEST(ParseSeconds, TakesSecondsMinutesAndHoursAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    double seconds;
  };
  // The leading field has no upper limit: 90:00 is 90 * 60 = 5400, while 1:60:00 is refused
  // because its minutes follow an hour. A fraction may stand only in the last field, so 1:30.5 is
  // 90.5 but 1.5:00 is refused. Signs, spaces, units and empty fields are refused wherever they
  // stand.
  const Case cases[] = {
      {"90", true, 90},     {"90.5", true, 90.5},  {"1:30", true, 90},   {"1:30.5", true, 90.5},
      {"0:05", true, 5},    {"10:00", true, 600},  {"0", true, 0},       {"1:60", false, 0},
      {"-1", false, 0},     {"+1", false, 0},      {" 1", false, 0},     {"1s", false, 0},
      {"", false, 0},       {"inf", false, 0},     {"nan", false, 0},    {"1:", false, 0},
      {":30", false, 0},    {"1:-5", false, 0},
      // Hours, minutes and seconds: 1:02:03 is 3723 s; minutes and seconds stay below 60.
      {"1:02:03", true, 3723},  {"0:00:01.25", true, 1.25}, {"10:00:00", true, 36000},
      {"90:00", true, 5400},    {"1:60:00", false, 0},      {"1:00:60", false, 0},
      {"1:2:3:4", false, 0},    {"1::03", false, 0},        {"1.5:00", false, 0},
      {"+1:00", false, 0},      {" 1:00", false, 0},        {"1:+5:00", false, 0},
  };
  for (const Case& c : cases) {
    // Differs from every expected result, so an accepted text whose value was never stored is
    // caught.
    double seconds = -7;
    EXPECT_EQ(ParseSeconds(c.text, &seconds), c.ok) << c.text;
    // The stored value is checked only on success; these cases promise nothing about it after a
    // refusal.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
  }
}

// Checks both sides of the limit: near words get a suggestion, far ones an empty string.
TEST(NearestName, SuggestsOnlyWhatIsNearEnoughToBeASlip) {
  const std::vector<std::string> commands = {"play", "info", "list", "scan", "prefs"};
  struct Case {
    const char* word;
    const char* nearest;
  };
  // One letter changed, added, dropped or swapped with its neighbour still finds the name, as does
  // "sacn" for "scan". The single letter "p" and the empty word suggest nothing, although "p"
  // begins two of the commands.
  const Case cases[] = {
      {"pley", "play"}, {"lsit", "list"}, {"scna", "scan"}, {"pref", "prefs"},
      {"infos", "info"}, {"sacn", "scan"}, {"dance", ""}, {"p", ""}, {"", ""},
      {"plays", "play"}, {"prfs", "prefs"},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestName(c.word, commands), c.nearest) << c.word;
  // The third argument is put before the suggested name only; the word and the candidates are
  // passed without dashes. With no near name the result is empty, so it can be appended to a
  // message unconditionally.
  EXPECT_EQ(DidYouMean("jsno", {"json", "subsong"}, "--"), " (did you mean --json?)");
  EXPECT_EQ(DidYouMean("zzzz", {"json"}, "--"), "");
}

}  // namespace

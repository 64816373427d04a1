#include "hostapp/commands/program.h"

#include <algorithm>
#include <cstdio>

#include "host/class_guids.h"
#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/standard_output.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/scan/workers.h"

const CommandGrammar kHelpCommand = {
    "help",
    "[COMMAND]",
    "show this help, or a command's",
    "Shows the help of the program, or of COMMAND: the same as 'opalsong COMMAND --help'.",
    0,
    1,
    {},
    nullptr};

namespace {

const ProgramGrammar kProgram = {
    "Plays AdLib music through the Opalsong component (foo_opalsong.so), loaded as the\n"
    "player loads it. With no command, plays the built-in demo song through the sound\n"
    "device (where there is none, shows this help).",
    {&kPlayCommand, &kInfoCommand, &kListCommand, &kScanCommand, &kPrefsCommand, &kDemoCommand,
     &kHelpCommand},
    "'opalsong SONG...' is 'opalsong play SONG...'. A PATH is a local file or a member of an\n"
    "archive as ARCHIVE|MEMBER (zip, 7z, rar, tar and the other formats libarchive reads).\n"
    "play, info, list and scan take --rate HZ and --core mame|orvane for one run; prefs\n"
    "changes them for good. Times are seconds, M:SS or H:MM:SS (1:30.5). Subsongs count\n"
    "from 1.\n"
    "\n"
    "Keys while a song plays on a terminal: space or p pause, left and right arrows seek\n"
    "5 s, down and up a minute, n or > the next song, < the previous one, q quit, ? the keys.\n"
    "SDL_AUDIODRIVER names the sound driver; SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE=FILE\n"
    "writes what would be played into FILE.\n"
    "\n"
    "Exit status: 0 success, 1 a path that cannot be used, no sound device or an output that\n"
    "cannot be written (a write error included), 2 a usage error, 3 a list or playlist\n"
    "written without the entries that could not be read, or a play some of whose songs could\n"
    "not be played, 128 + the signal when stopped by SIGINT (130), SIGTERM (143) or SIGHUP\n"
    "(129).\n"
    "\n"
    "Examples, on AdPlug's test songs beside the project's folder (any song works the same):\n"
    "  opalsong ../shared/corpus/SMKEREM.HSC\n"
    "  opalsong play ../shared/corpus/VIB_VOL3.D00 -o vib.flac\n"
    "  opalsong scan ../shared/corpus -o adlib.m3u8\n"
    "  opalsong help play\n"};

int PrintVersion(const GlobalOptions& options) {
  std::string text = std::string("opalsong ") + OPALSONG_VERSION + "\n" +
                     "sandbox of the list and scan readers: " + ReadersSandbox() + "\n";
  Session session;
  std::string problem;
  if (!session.StartWithStream(options, std::string(), &problem)) {
    PrintOut(text + "component: not loaded (" + problem + ")\n");
    return kExitOk;
  }
  auto version = session.Component().Create<VersionInfoService>(class_guids::kVersionInfo);
  if (version) {
    TextBuffer name, number;
    version->ComponentName(&name);
    version->Version(&number);
    text += std::string("component: ") + name.Get() + " " + number.Get() + " (" +
            session.Component().Path() + ")\n";
  }
  PrintOut(text);
  return kExitOk;
}

// The names of the commands, for the nearest one to a slip.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandGrammar* command : kProgram.commands) names.push_back(command->name);
  return names;
}

int RunHelp(const ParsedCommand& args) {
  std::vector<std::string> help = {"--help"};
  if (!args.operands.empty()) {
    const std::string& name = args.operands[0];
    const std::vector<std::string> names = CommandNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
      return UsageError("help", "no command '" + name + "'" + DidYouMean(name, names));
    help.insert(help.begin(), name);
  }
  CommandLine line;
  int status = kExitOk;
  ParseCommandLine(kProgram, help, &line, &status);
  return status;
}

// Whether a word that names no command is taken for a path: it exists, or it is written as
// one (a folder, an extension, an archive member), so that "opalsong nosuch.hsc" says there
// is no such file while "opalsong plya" points out the command.
bool LooksLikePath(const std::string& word) {
  for (char c : word)
    if (c == '.' || c == '|' || IsLocalPathSeparator(c)) return true;
  std::string why;
  return LocalKindOf(word, &why) != LocalKind::kMissing;
}

// "opalsong" alone: the demo song through the sound device, or the usage where there is none.
// Nothing is written unasked ('opalsong demo -o FILE' writes the song).
int RunAlone(const GlobalOptions& options) {
  if (SoundDeviceOpens()) {
    if (!options.quiet)
      std::fputs("No song given: the built-in demo song ('opalsong help' tells the rest).\n",
                 stderr);
    return RunDemo(options, ParsedCommand());
  }
  if (!options.quiet) RunHelp(ParsedCommand());
  PrintError("no sound device to play the demo song on; 'opalsong demo -o demo.wav' writes it");
  return kExitFailure;
}

int RunCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  int status = kExitOk;
  if (!ParseCommandLine(kProgram, args, &line, &status)) return status;
  if (line.version) return PrintVersion(line.globals);
  if (!line.command && !line.rest.empty()) {
    const std::string& word = line.rest[0];
    // "opalsong SONG" plays SONG, as players take a bare file name.
    if (!LooksLikePath(word))
      return UsageError("", "unknown command '" + word + "'" + DidYouMean(word, CommandNames()));
    std::vector<std::string> play = {kPlayCommand.name};
    play.insert(play.end(), line.rest.begin(), line.rest.end());
    // The global options before the song hold, and those after it are added.
    CommandLine played;
    played.globals = line.globals;
    if (!ParseCommandLine(kProgram, play, &played, &status)) return status;
    line = played;
    if (line.version) return PrintVersion(line.globals);
  }
  const GlobalOptions& options = line.globals;
  if (line.command == &kPlayCommand) return RunPlay(options, line.args);
  if (line.command == &kInfoCommand) return RunInfo(options, line.args);
  if (line.command == &kListCommand) return RunList(options, line.args);
  if (line.command == &kScanCommand) return RunScan(options, line.args);
  if (line.command == &kPrefsCommand) return RunPrefs(options, line.args);
  if (line.command == &kDemoCommand) return RunDemo(options, line.args);
  if (line.command == &kHelpCommand) return RunHelp(line.args);
  return RunAlone(options);
}

}  // namespace

int RunOpalsong(const std::vector<std::string>& args) {
  const int status = RunCommandLine(args);
  // Once for every command, help and version included: what a command printed is only
  // delivered when standard output takes it whole.
  const std::string lost = FinishStandardOutput();
  // A reader that left ends the run (by its signal, in the host): no error to report.
  if (lost.empty() || StopIsReaderGone()) return status;
  PrintError("write error: " + lost);
  return status == kExitOk || status == kExitIncomplete ? kExitFailure : status;
}

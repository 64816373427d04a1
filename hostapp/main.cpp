// opalsong: the host program. Loads foo_opalsong.so as the player would and drives it from
// the command line.
#include <getopt.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/class_guids.h"
#include "hostapp/commands/command_line.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/scan/worker_process.h"
#include "hostapp/scan/worker_side.h"

namespace {

// The commands and options named here are repeated in main: in the option table, in the dispatch
// and in the lists given to DidYouMean. A new one has to be added in each place. The worker
// command is dispatched but not listed.
constexpr char kHelp[] =
    "Usage: opalsong [GLOBAL OPTIONS] [COMMAND [ARGS]]\n"
    "\n"
    "Plays AdLib music through the Opalsong component (foo_opalsong.so), loaded as the\n"
    "player loads it. With no command, decodes the built-in demo song to opalsong-demo.wav\n"
    "and prints its track information.\n"
    "\n"
    "Commands:\n"
    "  play PATH       play one song through the sound device, or write it as WAV or FLAC\n"
    "  info PATH       print a song's track information\n"
    "  list PATH...    print the playlist entries that files, folders and archives give\n"
    "  scan PATH...    read every entry's track information into an M3U playlist\n"
    "  prefs           change settings on the preferences page and show it\n"
    "\n"
    "Global options (before the command):\n"
    "  --config FILE     the settings store (default: $XDG_CONFIG_HOME/opalsong/settings.bin,\n"
    "                    or ~/.config/opalsong/settings.bin)\n"
    "  --component FILE  the component (default: foo_opalsong.so beside opalsong, or where\n"
    "                    it is installed with it)\n"
    "  -q, --quiet       print nothing but errors\n"
    "  -h, --help        show this help ('opalsong COMMAND --help' for a command's)\n"
    "  --version         show the versions of opalsong and of the component\n"
    "\n"
    "'opalsong SONG' is 'opalsong play SONG'. A PATH is a local file or a member of an\n"
    "archive as ARCHIVE|MEMBER (zip, 7z, rar, tar and the other formats libarchive reads).\n"
    "play, info, list and scan take --rate HZ and --core mame|orvane for one run; prefs\n"
    "changes them for good. Exit status: 0 success, 1 a path that cannot be used, 2 a usage\n"
    "error, 128 + the signal when stopped by SIGINT (130), SIGTERM (143) or SIGHUP (129).\n"
    "\n"
    "Examples:\n"
    "  opalsong SMKEREM.HSC\n"
    "  opalsong play VIB_VOL3.D00 -o vib.flac\n"
    "  opalsong scan . -o adlib.m3u8\n";

// The program's own version is printed before the session starts, so it appears even when the
// component cannot be loaded. That case is reported as part of the answer and still exits with
// success.
int PrintVersion(const GlobalOptions& options) {
  std::printf("opalsong %s\n", OPALSONG_VERSION);
  Session session;
  std::string problem;
  if (!session.StartWithStream(options, std::string(), &problem)) {
    std::printf("component: not loaded (%s)\n", problem.c_str());
    return kExitOk;
  }
  // A component without the version service simply adds no line.
  auto version = session.Component().Create<VersionInfoService>(class_guids::kVersionInfo);
  if (version) {
    TextBuffer name, number;
    version->ComponentName(&name);
    version->Version(&number);
    std::printf("component: %s %s (%s)\n", name.Get(), number.Get(),
                session.Component().Path().c_str());
  }
  return kExitOk;
}

}  // namespace

// Reads the global options up to the first word that is not one, then tries that word as a
// command, as the worker command and last as a song. Command names win over files, so a song file
// called "list" has to be given as "./list" or through play.
int main(int argc, char** argv) {
  // LC_ALL covers number formatting too, so from here on printf-style output of fractions follows
  // the user's decimal separator.
  std::setlocale(LC_ALL, "");
  GlobalOptions options;
  // Values from 1000 up lie beyond any character, so these long-only options cannot collide with
  // 'q', 'h' or the ':' and '?' that getopt_long returns.
  enum { kConfig = 1000, kComponent, kVersion };
  const option globals[] = {{"config", required_argument, nullptr, kConfig},
                            {"component", required_argument, nullptr, kComponent},
                            {"quiet", no_argument, nullptr, 'q'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, kVersion},
                            {nullptr, 0, nullptr, 0}};
  // --version is only remembered, so a --component or --config after it still counts; --help acts
  // at once.
  bool version = false;
  // Silences getopt's own messages, since UsageError words them below.
  opterr = 0;
  while (true) {
    // '+': stop at the command, whose own options follow it.
    int c = getopt_long(argc, argv, "+:qh", globals, nullptr);
    if (c == -1) break;
    switch (c) {
      case kConfig: options.config_path = optarg; break;
      case kComponent: options.component_path = optarg; break;
      case 'q': options.quiet = true; break;
      case 'h': std::fputs(kHelp, stdout); return kExitOk;
      case kVersion: version = true; break;
      // The leading ':' of the option string makes a missing value arrive here rather than as an
      // unknown option.
      case ':': return UsageError("", std::string("option ") + argv[optind - 1] + " needs a value");
      default: {
        // For an unknown short option optopt holds its letter; for an unknown long one it is 0,
        // and the word just consumed is quoted instead.
        std::string which = optopt ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
        // Cuts off an attached value, so "--confg=x" is reported and compared as "--confg".
        which = which.substr(0, which.find('='));
        const std::vector<std::string> names = {"config", "component", "quiet", "help", "version"};
        return UsageError("", "unknown option " + which +
                                  (which.rfind("--", 0) == 0 ? DidYouMean(which.substr(2), names, "--")
                                                             : ""));
      }
    }
  }
  if (version) return PrintVersion(options);
  if (optind >= argc) return RunDemo(options);

  std::string command = argv[optind];
  // The command word stays as element 0, as a program name would: for "opalsong -q info a.d00"
  // optind is 2 and the command gets 2 arguments, "info" and "a.d00".
  int command_argc = argc - optind;
  char** command_argv = argv + optind;
  if (command == "play") return RunPlay(options, command_argc, command_argv);
  if (command == "info") return RunInfo(options, command_argc, command_argv);
  if (command == "list") return RunList(options, command_argc, command_argv);
  if (command == "scan") return RunScan(options, command_argc, command_argv);
  if (command == "prefs") return RunPrefs(options, command_argc, command_argv);
  if (command == WorkerCommandName())
    return ServeWorkerRequests(options, command_argc > 1 ? command_argv[1] : "");
  // "opalsong SONG" plays SONG, as players take a bare file name.
  if (TrackProblem(MakeTrackPath(command)) != "no such file") {
    // Any problem other than a missing file, such as a folder, also comes here, so play reports
    // it. The test compares the message text, so rewording "no such file" would send every unknown
    // word to play.
    std::vector<char*> play_argv = {const_cast<char*>("play")};
    play_argv.insert(play_argv.end(), command_argv, command_argv + command_argc);
    play_argv.push_back(nullptr);
    // The closing null is not counted: "a.d00 -o x.wav" makes five pointers with "play" and the
    // null, and an argc of 4.
    return RunPlay(options, static_cast<int>(play_argv.size() - 1), play_argv.data());
  }
  return UsageError("", "unknown command '" + command + "'" +
                            DidYouMean(command, {"play", "info", "list", "scan", "prefs"}));
}

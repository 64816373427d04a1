// opalsong: the host program. Loads foo_opalsong.so as the player would and drives it from
// the command line.
#include <getopt.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/class_guids.h"
#include "hostapp/command_line.h"
#include "hostapp/commands.h"
#include "hostapp/worker_pool.h"

namespace {

constexpr char kHelp[] =
    "Usage: opalsong [GLOBAL OPTIONS] [COMMAND [ARGS]]\n"
    "\n"
    "Plays AdLib music through the Opalsong component (foo_opalsong.so), loaded as the\n"
    "player loads it. With no command, decodes the built-in demo song to opalsong-demo.wav\n"
    "and prints its track information.\n"
    "\n"
    "Commands:\n"
    "  play PATH       decode one song to WAV or FLAC, or WAV on standard output\n"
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
    "A PATH is a local file or a member of an archive as ARCHIVE|MEMBER (zip, 7z, rar, tar\n"
    "and the other formats libarchive reads). Exit status: 0 success, 1 a path that cannot\n"
    "be used, 2 a usage error.\n"
    "\n"
    "Listen at once:\n"
    "  opalsong play SMKEREM.HSC -o - | aplay\n";

int PrintVersion(const GlobalOptions& options) {
  std::printf("opalsong %s\n", OPALSONG_VERSION);
  Session session;
  std::string problem;
  if (!session.StartWithStream(options, std::string(), &problem)) {
    std::printf("component: not loaded (%s)\n", problem.c_str());
    return kExitOk;
  }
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

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  GlobalOptions options;
  enum { kConfig = 1000, kComponent, kVersion };
  const option globals[] = {{"config", required_argument, nullptr, kConfig},
                            {"component", required_argument, nullptr, kComponent},
                            {"quiet", no_argument, nullptr, 'q'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, kVersion},
                            {nullptr, 0, nullptr, 0}};
  bool version = false;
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
      case ':': return UsageError("", std::string("option ") + argv[optind - 1] + " needs a value");
      default: {
        std::string which = optopt ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
        return UsageError("", "unknown option " + which.substr(0, which.find('=')));
      }
    }
  }
  if (version) return PrintVersion(options);
  if (optind >= argc) return RunDemo(options);

  std::string command = argv[optind];
  int command_argc = argc - optind;
  char** command_argv = argv + optind;
  if (command == "play") return RunPlay(options, command_argc, command_argv);
  if (command == "info") return RunInfo(options, command_argc, command_argv);
  if (command == "list") return RunList(options, command_argc, command_argv);
  if (command == "scan") return RunScan(options, command_argc, command_argv);
  if (command == "prefs") return RunPrefs(options, command_argc, command_argv);
  if (command == WorkerCommandName())
    return ServeWorkerRequests(options, command_argc > 1 ? command_argv[1] : "");
  return UsageError("", "unknown command '" + command + "'");
}

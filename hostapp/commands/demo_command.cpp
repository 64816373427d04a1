// opalsong demo [-o OUT], and opalsong alone: the built-in demo song, played as play plays a
// song.
#include <cstdio>

#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/demo/demo_song.h"
#include "hostapp/host_objects/local_files.h"

const CommandGrammar kDemoCommand = {
    "demo",
    "",
    "play the built-in demo song, or write it as WAV or FLAC",
    "Plays the built-in demo song, a composition of our own, through the sound device, or\n"
    "writes it to a WAV or FLAC file or as WAV on standard output. 'opalsong' alone plays it\n"
    "where there is a sound device.",
    0,
    0,
    {{"output", 'o', "OUT",
      "write FILE.wav, FILE.flac, or - for WAV on standard output, instead of playing"},
     kRateOption,
     kCoreOption},
    "Examples:\n"
    "  opalsong demo\n"
    "  opalsong demo -o demo.flac\n"};

namespace {

// The demo song as a file of its own name in a private folder of the temporary folder, for
// the life of the object: AdPlug opens songs by path.
class DemoFile {
 public:
  bool Create(std::string* problem) {
    if (!MakeTemporaryFolder("opalsong-demo-", &folder_, problem)) {
      *problem = "the demo song: " + *problem;
      return false;
    }
    DemoSongData song = DemoSong();
    path_ = folder_ + kLocalPathSeparator + song.name;
    return ReplaceFile(path_, std::string(reinterpret_cast<const char*>(song.bytes), song.size),
                       true, problem);
  }
  ~DemoFile() {
    if (!path_.empty()) RemoveLocalFile(path_);
    if (!folder_.empty()) RemoveLocalFolder(folder_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace

int RunDemo(const GlobalOptions& options, const ParsedCommand& args) {
  std::string problem;
  DemoFile demo;
  if (!demo.Create(&problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  ParsedCommand play = args;
  play.operands = {demo.Path()};
  return RunPlay(options, play);
}

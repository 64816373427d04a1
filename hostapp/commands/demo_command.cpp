// opalsong (no command): the built-in demo song, decoded to opalsong-demo.wav.
#include <cstdio>

#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/demo/demo_song.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/output/playback.h"
#include "hostapp/output/track_text.h"

namespace {

constexpr char kDemoOutput[] = "opalsong-demo.wav";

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

int RunDemo(const GlobalOptions& options) {
  Session session;
  if (!StartSession(&session, options)) return kExitFailure;
  std::string problem;
  DemoFile demo;
  if (!demo.Create(&problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  TrackPath path = MakeTrackPath(demo.Path());
  OpenedTrack track(path.full, 0);
  problem = OpenTrackFile(session.Component(), path, kOpenFillInfo | kOpenDecode, &track);
  if (!problem.empty()) {
    PrintError("the demo song " + path.Name() + ": " + problem);
    return kExitFailure;
  }
  ProgressBar progress(!session.Quiet());
  PlaybackResult result;
  if (!PlayIntoOutput(&track, PlaybackLimits{}, kDemoOutput, &progress, &result, &problem)) {
    PrintError(result.stop_signal ? std::string("interrupted; ") + kDemoOutput + " was not written"
                                  : problem);
    return result.stop_signal ? ExitStatusForSignal(result.stop_signal) : kExitFailure;
  }
  if (!session.Quiet()) {
    TrackSummary summary{"(built in) " + path.Name(), 0, track.record.Length(),
                         track.record.Meta(), track.record.Info()};
    std::fputs(TrackInfoText(summary).c_str(), stdout);
    double written = result.sample_rate ? static_cast<double>(result.frames) / result.sample_rate : 0;
    // sox's play: sox is installed with the project, where aplay's package is not.
    std::printf("Wrote %s (%s). Listen: play %s\n", kDemoOutput, DurationText(written).c_str(),
                kDemoOutput);
  }
  return kExitOk;
}

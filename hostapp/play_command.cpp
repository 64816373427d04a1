// opalsong play PATH [-o OUT] [--subsong N] [--from SECONDS] [--seconds SECONDS]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "hostapp/audio_output.h"
#include "hostapp/command_line.h"
#include "hostapp/command_support.h"
#include "hostapp/commands.h"
#include "hostapp/crash_report.h"
#include "hostapp/playback.h"
#include "hostapp/track_access.h"
#include "hostapp/track_path.h"
#include "hostapp/track_report.h"

namespace {

// The long names "output", "from" and "seconds" are also the keys RunPlay passes to Has and Value,
// so a rename has to be made in both places.
const CommandSpec kPlay = {
    "play",
    "PATH",
    "Decodes one song to a WAV or FLAC file, or to WAV on standard output. Stops at the end\n"
    "of the song, at its length, or after --seconds.",
    1,
    1,
    {{"output", 'o', "OUT",
      "FILE.wav, FILE.flac, or - for WAV on standard output (default: NAME.wav in the "
      "current folder, NAME-N.wav for subsong N)"},
     {"subsong", 0, "N", "subsong N of a file that holds several (default 0: the first song)"},
     {"from", 0, "SECONDS", "start this far into the song (seconds, or M:SS)"},
     {"seconds", 0, "SECONDS", "write at most this much audio"}},
    "PATH is a file or an archive member, ARCHIVE|MEMBER (quote the '|' for the shell).\n"
    "\nExamples:\n"
    "  opalsong play SMKEREM.HSC                      # writes SMKEREM.wav\n"
    "  opalsong play 'songs.zip|d00/VIB_VOL3.D00' -o vib.flac\n"
    "  opalsong play VIB_VOL3.D00 --from 1:00 --seconds 20\n"
    "  opalsong play SMKEREM.HSC -o - | aplay         # listen at once\n"};

}  // namespace

// Checks the arguments first, then starts the session, opens the track and hands it to
// PlayIntoOutput. Bad usage is thus reported before a session is started, except for a --from past
// the end, which can't be judged until the opened track tells its length.
int RunPlay(const GlobalOptions& options, int argc, char** argv) {
  ParsedCommand args;
  int status = kExitOk;
  if (!ParseCommandOrFinish(kPlay, argc, argv, &args, &status)) return status;
  std::string problem;
  int32_t number = 0;
  problem = SubsongOption(args, &number);
  if (!problem.empty()) return UsageError("play", problem);
  PlaybackLimits limits;
  if (args.Has("from") && !ParseSeconds(args.Value("from"), &limits.from))
    return UsageError("play", "--from needs seconds (or M:SS), not '" + args.Value("from") + "'");
  if (args.Has("seconds") && !ParseSeconds(args.Value("seconds"), &limits.seconds))
    return UsageError("play",
                      "--seconds needs seconds (or M:SS), not '" + args.Value("seconds") + "'");

  TrackPath path = MakeTrackPath(args.operands[0]);
  std::string output = args.Value("output");
  if (output.empty()) {
    // Subsong 0 adds no suffix: SMKEREM.HSC gives SMKEREM.wav, and with --subsong 2 it gives
    // SMKEREM-2.wav. The name has no folder part, so the file lands in the current folder.
    output = path.Stem() + (number > 0 ? "-" + std::to_string(number) : "") + ".wav";
  }
  AudioFormat format;
  if (!AudioFormatOf(output, &format))
    return UsageError("play", "-o " + output + ": the output must end in .wav or .flac, or be -");
  if (output == "-" && isatty(STDOUT_FILENO))
    return UsageError("play", "-o -: audio is not written to a terminal; pipe it (| aplay) or "
                              "name a file");

  Session session;
  if (!StartSession(&session, options)) return kExitFailure;
  ReportCrashesOf(path.full);
  status = CheckSingleTrack("play", session, path, number);
  if (status != kExitOk) return status;
  struct stat st;
  // A folder can have a name ending in .wav and so pass the format check; it is refused here,
  // before the track is decoded. When stat fails, as it does for an output that doesn't exist yet,
  // the command goes on.
  if (output != "-" && stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    PrintError(output + ": is a folder");
    return kExitFailure;
  }

  OpenedTrack track(path.full, number);
  // Both flags are needed: the filled record gives the length, title and codec used below, and
  // PlayIntoOutput runs the decoder.
  problem = OpenTrackFile(session.Component(), path, kOpenFillInfo | kOpenDecode, &track);
  if (!problem.empty()) {
    PrintError(path.full + ": " + problem);
    return kExitFailure;
  }
  const double length = track.record.Length();
  // A start equal to the length is refused too, as no frames would be left: for a song of 90
  // seconds, --from 1:30 fails and --from 1:29 plays the last second. A start of 0 passes whatever
  // the length is.
  if (limits.from > 0 && limits.from >= length)
    return UsageError("play", "--from " + args.Value("from") + " is not before the end of the song (" +
                                  DurationText(length) + ")");
  if (!session.Quiet()) {
    std::string title = FieldValue(track.record.Meta(), "title");
    std::string artist = FieldValue(track.record.Meta(), "artist");
    // Messages go to standard error because standard output may be carrying the WAV data.
    std::fprintf(stderr, "Playing %s%s\n", path.full.c_str(),
                 number > 0 ? (" (subsong " + std::to_string(number) + ")").c_str() : "");
    if (!title.empty() || !artist.empty())
      std::fprintf(stderr, "  %s%s%s\n", title.c_str(), artist.empty() ? "" : " by ",
                   artist.c_str());
    std::fprintf(stderr, "  %s, %s\n", FieldValue(track.record.Info(), "codec").c_str(),
                 DurationText(length).c_str());
  }

  ProgressBar progress(!session.Quiet());
  PlaybackResult result;
  if (!PlayIntoOutput(&track, limits, output, &progress, &result, &problem)) {
    // Tested before the problem text is printed: an interrupted run also returns false, but
    // PlayIntoOutput sets no problem for it.
    if (result.interrupted) {
      PrintError("interrupted; " + (output == "-" ? std::string("output stopped")
                                                  : output + " was not written"));
      return kExitInterrupted;
    }
    PrintError(problem);
    return kExitFailure;
  }
  if (!session.Quiet()) {
    // The rate stays 0 when neither the track info nor a block gave one, hence the guard against
    // dividing by it. For example, 441000 frames at 44100 Hz are 10 seconds; decoded in 0.5
    // seconds of wall time, they show as 20.0 times real time.
    double seconds = result.sample_rate ? static_cast<double>(result.frames) / result.sample_rate : 0;
    std::fprintf(stderr, "Wrote %s: %s at %d Hz (%.1f times real time)\n",
                 output == "-" ? "standard output" : output.c_str(),
                 DurationText(seconds).c_str(), result.sample_rate,
                 result.wall_seconds > 0 ? seconds / result.wall_seconds : 0.0);
  }
  return kExitOk;
}

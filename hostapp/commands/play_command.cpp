// opalsong play PATH [-o OUT] [--subsong N] [--from SECONDS] [--seconds SECONDS]
#include <algorithm>
#include <cstdio>

#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/crash_report.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/output/audio_output.h"
#include "hostapp/output/playback.h"
#include "hostapp/output/track_text.h"

const CommandGrammar kPlayCommand = {
    "play",
    "PATH",
    "play one song through the sound device, or write it as WAV or FLAC",
    "Plays one song through the sound device, or decodes it to a WAV or FLAC file or to WAV\n"
    "on standard output. Stops at the end of the song, at its length, or after --seconds;\n"
    "Ctrl-C stops at once. On a terminal it shows the position, the length and the speed.",
    1,
    1,
    {{"output", 'o', "OUT",
      "write FILE.wav, FILE.flac, or - for WAV on standard output, instead of playing"},
     {"subsong", 0, "N", "subsong N of a file that holds several, from 1 (default: the first)"},
     {"from", 0, "SECONDS", "start this far into the song (seconds, M:SS or H:MM:SS)"},
     {"seconds", 0, "SECONDS", "write at most this much audio"},
     {"fade", 0, "SECONDS",
      "fade the last SECONDS out to silence (before --seconds or the song's end; default "
      "none)"},
     kRateOption,
     kCoreOption},
    "PATH is a file or an archive member, ARCHIVE|MEMBER (quote the '|' for the shell).\n"
    "Keys on a terminal: space or p pause, arrows seek, n and < next and previous, q quit,\n"
    "? the keys.\n"
    "\nExamples:\n"
    "  opalsong play ../shared/corpus/SMKEREM.HSC             # through the sound device\n"
    "  opalsong play ../shared/corpus/VIB_VOL3.D00 -o vib.flac  # tagged with title and artist\n"
    "  opalsong play ../shared/corpus/SMKEREM.HSC --from 1:00 --seconds 20 --fade 5 -o part.wav\n"
    "  opalsong play ../shared/corpus/SNDTRACK.CMF --seconds 1:30 --fade 10  # it never ends\n"
    "  opalsong play ../shared/corpus/VIB_VOL3.D00 --rate 44100 --core orvane -o - > vib.wav\n"};

int RunPlay(const GlobalOptions& options, const ParsedCommand& args) {
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("play", run_problem);
  std::string problem;
  int32_t number = 0;
  problem = SubsongOption(args, &number);
  if (!problem.empty()) return UsageError("play", problem);
  PlaybackLimits limits;
  if (args.Has("from") && !ParseSeconds(args.Value("from"), &limits.from))
    return UsageError(
        "play", std::string("--from needs ") + kTimeForms + ", not '" + args.Value("from") + "'");
  // No audio at all is no song: a run that asks for none is refused before it starts.
  if (args.Has("seconds") &&
      (!ParseSeconds(args.Value("seconds"), &limits.seconds) || limits.seconds <= 0))
    return UsageError("play", std::string("--seconds needs a time above 0 (") + kTimeForms +
                                  "), not '" + args.Value("seconds") + "'");

  if (args.Has("fade") && !ParseSeconds(args.Value("fade"), &limits.fade))
    return UsageError(
        "play", std::string("--fade needs ") + kTimeForms + ", not '" + args.Value("fade") + "'");

  TrackPath path = MakeTrackPath(args.operands[0]);
  const std::string output = args.Value("output");  // empty: the sound device
  AudioFormat format;
  if (args.Has("output") && !AudioFormatOf(output, &format))
    return UsageError("play", "-o " + output + ": the output must end in .wav or .flac, or be -");
  if (output == "-" && IsTerminal(stdout))
    return UsageError("play", "-o -: audio is not written to a terminal; pipe it (| aplay) or "
                              "name a file");

  Session session;
  int status = StartRunSession(&session, options, "play", run);
  if (status != kExitOk) return status;
  ReportCrashesOf(path.full);
  OpenedTrack track(path.full, number);
  status = OfferSingleTrack("play", session, path, &track);
  if (status != kExitOk) return status;
  std::string why;
  if (!output.empty() && output != "-" && LocalKindOf(output, &why) == LocalKind::kFolder) {
    PrintError(output + ": is a folder");
    return kExitFailure;
  }
  status = OpenSingleTrack(path, kOpenFillInfo | kOpenDecode, &track);
  if (status != kExitOk) return status;
  const double length = track.record.Length();
  if (limits.from > 0 && limits.from >= length)
    return UsageError("play", "--from " + args.Value("from") + " is not before the end of the song (" +
                                  DurationText(length) + ")");
  const double written = limits.seconds >= 0 ? std::min(limits.seconds, length - limits.from)
                                             : length - limits.from;
  if (limits.fade > written)
    return UsageError("play", "--fade " + args.Value("fade") + " is longer than the " +
                                  DurationText(written) + " to be written");
  if (!session.Quiet()) {
    std::string title = Trimmed(FieldValue(track.record.Meta(), "title"));
    std::string artist = Trimmed(FieldValue(track.record.Meta(), "artist"));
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
    if (result.stop_signal) {
      PrintError("interrupted; " + (output.empty()  ? std::string("playing stopped")
                                    : output == "-" ? std::string("output stopped")
                                                    : output + " was not written"));
      return ExitStatusForSignal(result.stop_signal);
    }
    PrintError(problem);
    return kExitFailure;
  }
  if (!session.Quiet() && output.empty()) {
    std::fprintf(stderr, "Played %s at %d Hz\n",
                 DurationText(static_cast<double>(result.frames) / result.sample_rate).c_str(),
                 result.sample_rate);
  } else if (!session.Quiet()) {
    double seconds = result.sample_rate ? static_cast<double>(result.frames) / result.sample_rate : 0;
    std::fprintf(stderr, "Wrote %s: %s at %d Hz (%.1f times real time)\n",
                 output == "-" ? "standard output" : output.c_str(),
                 DurationText(seconds).c_str(), result.sample_rate,
                 result.wall_seconds > 0 ? seconds / result.wall_seconds : 0.0);
  }
  return kExitOk;
}

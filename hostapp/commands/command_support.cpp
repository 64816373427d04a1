/*
 * Steps the commands share, in roughly the order a command takes them: option texts become
 * settings, a session starts and takes those settings, then a track is offered and opened. A
 * helper that answers a string leaves the printing to its caller, and an empty string means
 * success. A helper that answers an exit status has dealt with the message itself, so its caller
 * just returns what it got.
 */
#include "hostapp/commands/command_support.h"

#include <climits>

#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/output/audio_output.h"

bool StartSession(Session* session, const GlobalOptions& options) {
  std::string problem;
  if (session->Start(options, &problem)) return true;
  PrintError(problem);
  return false;
}

int32_t CoreNumber(const std::string& name) {
  const std::string lower = AsciiLower(name);
  if (lower == "mame") return 0;
  if (lower == "orvane") return 1;
  return -1;
}

std::string RunSettingsOptions(const ParsedCommand& args, RunSettings* run) {
  // Stays 0 without --rate. A given rate is at least 1, so 0 can stand for no choice.
  long rate = 0;
  if (args.Has("rate") && !ParseCount(args.Value("rate"), 1, INT32_MAX, &rate))
    return "--rate needs a sample rate in Hz, not '" + args.Value("rate") + "'";
  run->rate = static_cast<int32_t>(rate);
  // Without --core the field keeps the value RunSettings gave it; an unknown name leaves -1 there,
  // and the text returned tells the caller to stop.
  if (args.Has("core")) {
    run->core = CoreNumber(args.Value("core"));
    if (run->core < 0) return "--core is mame or orvane, not '" + args.Value("core") + "'";
  }
  return std::string();
}

int StartRunSession(Session* session, const GlobalOptions& options, const char* command,
                    const RunSettings& run) {
  if (!StartSession(session, options)) return kExitFailure;
  std::string problem;
  if (!session->ApplyRunSettings(run, &problem)) return UsageError(command, problem);
  return kExitOk;
}

std::string SubsongOption(const ParsedCommand& args, int32_t* number) {
  long value = 0;
  if (args.Has("subsong") && !ParseCount(args.Value("subsong"), 1, INT32_MAX, &value)) {
    return "--subsong needs a whole number from 1 up, not '" + args.Value("subsong") + "'" +
           (args.Value("subsong") == "0" ? " (the first song is 1)" : "");
  }
  *number = static_cast<int32_t>(value);
  return std::string();
}

int OfferSingleTrack(const char* command, const Session& session, const TrackPath& path,
                     OpenedTrack* track) {
  std::string problem = OfferTrack(session.Component(), path, track);
  if (!problem.empty()) {
    PrintError(path.full + ": " + problem);
    return kExitFailure;
  }
  // The number comes from the track's own record, so the check is about the same song that was
  // just offered.
  problem = SubsongProblem(session.Component(), path, track->record.Number());
  if (!problem.empty()) return UsageError(command, problem);
  return kExitOk;
}

int OpenSingleTrack(const TrackPath& path, OpenFlags flags, OpenedTrack* track) {
  const std::string problem = OpenOfferedTrack(flags, track);
  if (problem.empty()) return kExitOk;
  PrintError(path.full + ": " + problem);
  return kExitFailure;
}

bool SoundDeviceOpens() {
  std::string problem;
  return OpenAudioWriter(std::string(), 48000, 2, AudioTags(), &problem) != nullptr;
}

int StoppedStatus(const std::string& message) {
  // Only the message depends on the reader; the signal's exit status is answered either way.
  if (!StopIsReaderGone()) PrintError(message);
  return ExitStatusForSignal(StopSignal());
}

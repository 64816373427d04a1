// opalsong info PATH [--subsong N] [--json]
#include <cstdio>

#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/crash_report.h"
#include "hostapp/host_objects/standard_output.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/output/track_text.h"

// Prints the record of one song. RunInfo reads the options first, so a usage error costs no
// session start; then it starts the session, offers the track, opens it with kOpenFillInfo and
// formats what the record holds. Each step answers a status, and the first that is not kExitOk
// ends the run with that status.
const CommandGrammar kInfoCommand = {
    "info",
    "PATH",
    "print a song's track information",
    "Opens a song for its track information only and prints the record: the length, then\n"
    "the meta fields and the technical fields in the order the component wrote them, for\n"
    "people (texts trimmed, named instruments, rates in Hz) or with --json for programs.",
    1,
    1,
    {{"subsong", 0, "N", "subsong N of a file that holds several, from 1 (default: the first)"},
     {"json", 0, nullptr,
      "print {\"path\", \"subsong\", \"length\", \"meta\": {NAME: VALUE, ...}, \"info\": {...}},\n"
      "every value as the component wrote it"},
     kRateOption,
     kCoreOption},
    "Examples:\n"
    "  opalsong info ../shared/corpus/VIB_VOL3.D00\n"
    "  opalsong info ../shared/corpus/SMKEREM.HSC --json\n"
    "  opalsong info ../shared/corpus/SMKEREM.HSC --rate 44100 --core orvane\n"};

int RunInfo(const GlobalOptions& options, const ParsedCommand& args) {
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("info", run_problem);
  std::string problem;
  int32_t number = 0;
  problem = SubsongOption(args, &number);
  if (!problem.empty()) return UsageError("info", problem);
  // Relies on the grammar's minimum of one operand; a caller that builds its own arguments has to
  // supply one too.
  TrackPath path = MakeTrackPath(args.operands[0]);

  Session session;
  int status = StartRunSession(&session, options, "info", run);
  if (status != kExitOk) return status;
  // Comes before the track is offered and opened: this command opens the song in its own process,
  // not in a worker as list does.
  ReportCrashesOf(path.full);
  OpenedTrack track(path.full, number);
  status = OfferSingleTrack("info", session, path, &track);
  if (status != kExitOk) return status;
  status = OpenSingleTrack(path, kOpenFillInfo, &track);
  if (status != kExitOk) return status;
  // Passes the location number on as it is, so it is 0 rather than 1 when --subsong was not given.
  TrackSummary summary{path.full, number, track.record.Length(),
                       track.record.Meta(), track.record.Info()};
  PrintOut(args.Has("json") ? TrackInfoJson(summary) : TrackInfoText(summary));
  return kExitOk;
}

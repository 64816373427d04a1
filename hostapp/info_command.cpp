// opalsong info PATH [--subsong N] [--json]
#include <cstdio>

#include "hostapp/command_line.h"
#include "hostapp/command_support.h"
#include "hostapp/commands.h"
#include "hostapp/crash_report.h"
#include "hostapp/track_access.h"
#include "hostapp/track_report.h"

namespace {

const CommandSpec kInfo = {
    "info",
    "PATH",
    "Opens a song for its track information only and prints the record: the length, then\n"
    "the meta fields and the technical fields in the order the component wrote them.",
    1,
    1,
    {{"subsong", 0, "N", "subsong N of a file that holds several (default 0)"},
     {"json", 0, nullptr,
      "print {\"path\", \"subsong\", \"length\", \"meta\": [[NAME, VALUE], ...], \"info\": [...]}"}},
    "Examples:\n"
    "  opalsong info VIB_VOL3.D00\n"
    "  opalsong info 'songs.zip|SMKEREM.HSC' --json | jq .length\n"};

}  // namespace

// Usage errors are settled before the session starts; after that, each failing step returns its
// own status and nothing is printed on standard output.
int RunInfo(const GlobalOptions& options, int argc, char** argv) {
  ParsedCommand args;
  int status = kExitOk;
  // False means the command is already over, with its exit status in `status`.
  if (!ParseCommandOrFinish(kInfo, argc, argv, &args, &status)) return status;
  std::string problem;
  int32_t number = 0;
  problem = SubsongOption(args, &number);
  if (!problem.empty()) return UsageError("info", problem);
  TrackPath path = MakeTrackPath(args.operands[0]);

  Session session;
  if (!StartSession(&session, options)) return kExitFailure;
  // Registered before the check and the open, so that the path is already known while those steps
  // work on the file.
  ReportCrashesOf(path.full);
  status = CheckSingleTrack("info", session, path, number);
  if (status != kExitOk) return status;
  // The number travels in the record's location, which is where the decoder finds the subsong to
  // open.
  OpenedTrack track(path.full, number);
  problem = OpenTrackFile(session.Component(), path, kOpenFillInfo, &track);
  if (!problem.empty()) {
    PrintError(path.full + ": " + problem);
    return kExitFailure;
  }
  // Path and number are the ones asked for; the length and the fields are what the decoder wrote.
  TrackSummary summary{path.full, number, track.record.Length(),
                       track.record.Meta(), track.record.Info()};
  if (args.Has("json")) {
    std::printf("%s\n", TrackInfoJson(summary).c_str());
  } else {
    std::fputs(TrackInfoText(summary).c_str(), stdout);
  }
  return kExitOk;
}

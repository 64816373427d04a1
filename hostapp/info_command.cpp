// opalsong info PATH [--subsong N] [--json]
#include <climits>
#include <cstdio>

#include "hostapp/command_line.h"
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

int RunInfo(const GlobalOptions& options, int argc, char** argv) {
  ParsedCommand args;
  std::string problem;
  if (!ParseCommand(kInfo, argc, argv, &args, &problem)) return UsageError("info", problem);
  if (args.help) {
    std::fputs(CommandHelp(kInfo).c_str(), stdout);
    return kExitOk;
  }
  long number = 0;
  if (args.Has("subsong") && !ParseCount(args.Value("subsong"), 0, INT32_MAX, &number))
    return UsageError("info", "--subsong needs a whole number from 0 up, not '" +
                                  args.Value("subsong") + "'");
  TrackPath path = MakeTrackPath(args.operands[0]);

  Session session;
  if (!session.Start(options, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  const ComponentModule& component = session.Component();
  ReportCrashesOf(path.full);
  problem = TrackUseProblem(component, path);
  if (!problem.empty()) {
    PrintError(path.full + ": " + problem);
    return kExitFailure;
  }
  problem = SubsongProblem(component, path, static_cast<int32_t>(number));
  if (!problem.empty()) return UsageError("info", problem);
  OpenedTrack track(path.full, static_cast<int32_t>(number));
  problem = OpenTrackFile(component, path, kOpenInfo, &track);
  if (!problem.empty()) {
    PrintError(path.full + ": " + problem);
    return kExitFailure;
  }
  TrackSummary summary{path.full, static_cast<int32_t>(number), track.record.Length(),
                       track.record.Meta(), track.record.Info()};
  if (args.Has("json")) {
    std::printf("%s\n", TrackInfoJson(summary).c_str());
  } else {
    std::fputs(TrackInfoText(summary).c_str(), stdout);
  }
  return kExitOk;
}

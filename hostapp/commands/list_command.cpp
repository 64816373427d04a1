// opalsong list PATH... [--json]
#include <cstdio>
#include <cstring>

#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/output/json_text.h"
#include "hostapp/scan/playlist_walk.h"
#include "hostapp/output/progress_bar.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/scan/worker_pool.h"

namespace {

const CommandSpec kList = {
    "list",
    "PATH...",
    "Prints the playlist entries the player would add for the paths: folders are walked\n"
    "recursively in name order, archives are opened as folders, each file is offered to the\n"
    "decoder's filename test, and files that hold several songs give one entry per subsong.\n"
    "One line per entry: N<TAB>PATH, N being 0 for an entry the component did not number.",
    1,
    SIZE_MAX,
    {{"json", 0, nullptr, "print [{\"path\": ..., \"subsong\": N}, ...]"},
     kRateOption,
     kCoreOption},
    "Examples:\n"
    "  opalsong list .\n"
    "  opalsong list songs.zip --json\n"};

}  // namespace

int RunList(const GlobalOptions& options, int argc, char** argv) {
  ParsedCommand args;
  int status = kExitOk;
  if (!ParseCommandOrFinish(kList, argc, argv, &args, &status)) return status;
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("list", run_problem);
  Session session;
  status = StartRunSession(&session, options, "list", run);
  if (status != kExitOk) return status;
  // From here a stop signal ends the run cleanly: workers killed, nothing half written.
  StopSignalWatch stop;
  WalkResult walk = WalkPaths(session.Component(), args.operands);
  const std::vector<std::string> paths = walk.Paths();

  // The enumerator loads every file through AdPlug, which crashes on some damaged files: it
  // runs in worker processes.
  WorkerPoolOptions pool = WorkerPoolOptionsFor(session);
  ProgressBar progress(!session.Quiet() && paths.size() > 1);
  std::vector<FileReport> reports = ReadInWorkers(
      pool, WorkKind::kEntries, paths,
      [&progress](size_t done, size_t total) { progress.ShowCount("listing", done, total); });
  progress.Finish();
  if (StopSignal() != 0) {
    PrintError(std::string("stopped by SIG") + sigabbrev_np(StopSignal()));
    return ExitStatusForSignal(StopSignal());
  }

  bool json = args.Has("json");
  std::string out = json ? "[" : "";
  bool first = true;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (!reports[i].problem.empty()) {
      PrintError(paths[i] + ": unreadable: " + reports[i].problem);
      continue;
    }
    for (const EntryReport& entry : reports[i].entries) {
      if (json) {
        out += std::string(first ? "" : ",") + "\n  {\"path\": " + JsonString(paths[i]) +
               ", \"subsong\": " + std::to_string(entry.number) + "}";
      } else {
        out += std::to_string(entry.number) + "\t" + paths[i] + "\n";
      }
      first = false;
    }
  }
  if (json) out += first ? "]\n" : "\n]\n";
  std::fputs(out.c_str(), stdout);
  return walk.any_failed ? kExitFailure : kExitOk;
}

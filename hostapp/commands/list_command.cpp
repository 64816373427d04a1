// opalsong list PATH... [--json]
#include <cstdio>
#include <cstring>

#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/standard_output.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/output/json_text.h"
#include "hostapp/output/progress_bar.h"
#include "hostapp/scan/playlist_walk.h"
#include "hostapp/scan/workers.h"

// Expands the paths into playlist entries and prints them as lines or as JSON. The walk yields
// files, worker processes report the entries of each, and WalkedEntries joins the two again, so
// walk and reports have to come from the same run. The output is built whole before it is printed,
// which lets a stop signal end the run without half a list. The exit status is settled last, after
// the readable entries are out.
const CommandGrammar kListCommand = {
    "list",
    "PATH...",
    "print the playlist entries that files, folders, archives and playlists give",
    "Prints the playlist entries the player would add for the paths: folders are walked\n"
    "recursively in name order, archives are opened as folders, each file is offered to the\n"
    "decoder's filename test, and files that hold several songs give one entry per subsong.\n"
    "A playlist (.m3u, .m3u8, .pls) gives its own entries, one each.\n"
    "One line per entry: N<TAB>PATH, N being the subsong number (1 for a file of one song).\n"
    "Exit status 3: the list was printed without the files that could not be read.",
    1,
    SIZE_MAX,
    {{"json", 0, nullptr, "print [{\"path\": ..., \"subsong\": N, \"subsongs\": COUNT}, ...]"},
     kRateOption,
     kCoreOption},
    "Examples:\n"
    "  opalsong list ../shared/corpus\n"
    "  opalsong list ../shared/corpus/SMKEREM.HSC --json\n"};

int RunList(const GlobalOptions& options, const ParsedCommand& args) {
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("list", run_problem);
  Session session;
  int status = StartRunSession(&session, options, "list", run);
  if (status != kExitOk) return status;
  // From here a stop signal ends the run cleanly: workers killed, nothing half written.
  StopSignalWatch stop;
  WalkResult walk = WalkPaths(session.Component(), args.operands);
  const std::vector<std::string> paths = walk.Paths();

  // The enumerator loads every file through AdPlug, which crashes on some damaged files: it
  // runs in worker processes.
  WorkerPoolOptions pool = WorkerPoolOptionsFor(session);
  ProgressBar progress(!session.Quiet() && paths.size() > 1);
  // Gets the paths in walk order; the reports are matched with the walk below, so the list must
  // not be sorted or filtered in between.
  std::vector<FileReport> reports = ReadInWorkers(
      session, pool, WorkKind::kEntries, paths,
      [&progress](size_t done, size_t total) { progress.ShowCount("listing", done, total); });
  progress.Finish();
  // Checked before anything is printed, because a stopped read may have left reports missing.
  if (StopSignal() != 0)
    return StoppedStatus(std::string("stopped by SIG") + StopSignalName(StopSignal()));

  const bool json = args.Has("json");
  JsonValue entries = JsonValue::array();
  std::string out;
  size_t unreadable = walk.failures;  // playlists' entries that are gone, too
  // The range expression is evaluated once, before the first round, so the count of unreadable
  // files is complete by the time the loop ends, even when there are no entries.
  for (const WalkedEntry& entry : WalkedEntries(walk, reports, &unreadable)) {
    const int32_t number = EntryNumber(entry.number);
    if (json) {
      entries.push_back({{"path", entry.path}, {"subsong", number}, {"subsongs", entry.subsongs}});
    } else {
      out += std::to_string(number) + "\t" + entry.path + "\n";
    }
  }
  // With no entries this still prints an empty JSON array, while the plain form prints no lines.
  if (json) out = JsonText(entries);
  PrintOut(out);
  // A failed path outranks unreadable files: the answer is 1, not 3, though the list has been
  // printed.
  if (walk.any_failed) return kExitFailure;
  if (unreadable == 0) return kExitOk;
  // Playlist entries that are gone never became paths, so they are added to the total as well.
  // With 10 paths, 2 of them unreadable, and 1 entry gone, it says 3 of 11.
  PrintError(std::to_string(unreadable) + " of " + std::to_string(paths.size() + walk.failures) +
             " files are not in the list (unreadable or timed out)");
  return kExitIncomplete;
}

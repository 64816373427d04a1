// opalsong scan PATH... [-o PLAYLIST.m3u8] [--jobs N] [--timeout SECONDS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/standard_output.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/output/playlist_text.h"
#include "hostapp/output/progress_bar.h"
#include "hostapp/output/track_text.h"
#include "hostapp/scan/playlist_files.h"
#include "hostapp/scan/playlist_walk.h"
#include "hostapp/scan/workers.h"

// Turns paths into one extended M3U playlist, reading the entries in worker processes. RunScan
// checks its options and opens the replacement file before it starts the session, walks the paths,
// hands them to the workers and pairs the reports with the walked entries. Entries with a problem
// are reported and counted, and the others become playlist lines. The text is built whole and goes
// out in one step at the end, so each earlier return leaves an existing playlist alone. The exit
// status then depends on the walk's failures and the count of unreadable entries.
constexpr double kDefaultTimeLimit = 20;

// The option names must match the strings that RunScan looks up, and the default of 20 in the help
// text repeats kDefaultTimeLimit, so the two have to change together.
const CommandGrammar kScanCommand = {
    "scan",
    "PATH...",
    "read every entry's track information into an M3U playlist",
    "Lists the entries as 'list' does and reads the track information of every one in\n"
    "parallel worker processes. A file that crashes its worker or stays silent past the time\n"
    "limit is reported as unreadable, and the scan goes on. Writes an extended M3U playlist\n"
    "(to standard output without -o) and prints a summary on stderr. Exit status 3: the\n"
    "playlist was written without the entries that could not be read.",
    1,
    SIZE_MAX,
    {{"output", 'o', "PLAYLIST.m3u8",
      "write the playlist to this .m3u8 or .m3u file (or -), replaced when the scan is complete"},
     {"relative", 0, nullptr,
      "write paths relative to the playlist's folder (the current folder without -o)"},
     {"jobs", 'j', "N", "worker processes (default: one per processor)"},
     {"timeout", 0, "SECONDS", "time limit per entry (default 20)"},
     kRateOption,
     kCoreOption},
    "Examples:\n"
    "  opalsong scan ../shared/corpus -o adlib.m3u8\n"
    "  opalsong scan ../shared/corpus --jobs 4 -o all.m3u8 --relative\n"};

int RunScan(const GlobalOptions& options, const ParsedCommand& args) {
  // Taken before anything else so that the time in the summary includes starting the session and
  // walking the paths. A steady clock is not disturbed when the system time is changed.
  auto start = std::chrono::steady_clock::now();
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("scan", run_problem);
  std::string problem;
  // Zero means that no number was given. The option accepts 1 to 1024, so a user cannot enter it,
  // and the pool then keeps its own default.
  long jobs = 0;
  if (args.Has("jobs") && !ParseCount(args.Value("jobs"), 1, 1024, &jobs))
    return UsageError("scan", "--jobs needs a whole number from 1 to 1024, not '" +
                                  args.Value("jobs") + "'");
  double time_limit = kDefaultTimeLimit;
  if (args.Has("timeout") &&
      (!ParseSeconds(args.Value("timeout"), &time_limit) || time_limit <= 0))
    return UsageError("scan", "--timeout needs seconds above 0, not '" + args.Value("timeout") + "'");

  // The playlist's new file is made first, so that a playlist that cannot be written is
  // known before the scan; the old one is replaced only when the scan completes.
  // "-" is standard output, as for play. A file must be a playlist of the kind written: a
  // song or an archive named by mistake, or a .pls file, would be written over with M3U.
  const std::string output = args.Value("output") == "-" ? std::string() : args.Value("output");
  const PlaylistFormat format = PlaylistFormatOf(output);
  // An empty name stands for standard output, which has no ending to check.
  if (!output.empty() && format != PlaylistFormat::kM3u8 && format != PlaylistFormat::kM3u)
    return UsageError("scan", "-o " + output +
                                  ": the playlist must end in .m3u8 or .m3u (scan writes extended "
                                  "M3U), or be -");
  // Stays null for standard output. Commit is reached only when there is an output name, and then
  // Begin has succeeded.
  std::unique_ptr<FileReplacement> replacement;
  if (!output.empty()) {
    replacement = FileReplacement::Begin(output, false, &problem);
    if (!replacement) {
      PrintError(problem);
      return kExitFailure;
    }
  }

  Session session;
  int status = StartRunSession(&session, options, "scan", run);
  if (status != kExitOk) return status;
  // From here a stop signal ends the run cleanly: workers killed, nothing half written.
  StopSignalWatch stop;
  WalkResult walk = WalkPaths(session.Component(), args.operands);
  // With an output file, one path that cannot be read ends the run before any worker starts. On
  // standard output the scan goes on with the rest and the failure shows only in the exit status.
  if (walk.any_failed && !output.empty()) {
    PrintError(output + " was left as it was: not every path could be read");
    return kExitFailure;
  }
  const std::vector<std::string> paths = walk.Paths();
  WorkerPoolOptions pool = WorkerPoolOptionsFor(session);
  if (jobs > 0) pool.jobs = static_cast<int>(jobs);
  pool.time_limit = time_limit;
  ProgressBar progress(!session.Quiet());
  std::vector<FileReport> reports = ReadInWorkers(
      session, pool, WorkKind::kTrackInfo, paths,
      [&progress](size_t done, size_t total) { progress.ShowCount("scanning", done, total); });
  // Ends the bar before the messages about unreadable entries are printed.
  progress.Finish();
  // Builds the message when called, so it names the signal that actually arrived. It mentions the
  // playlist only if a file was asked for.
  auto stopped = [&] {
    return StoppedStatus(std::string("stopped by SIG") + StopSignalName(StopSignal()) +
                         (output.empty() ? "" : "; " + output + " was left as it was"));
  };
  if (StopSignal() != 0) return stopped();

  std::vector<PlaylistEntry> playlist;
  // Starts from the failures of the walk, is passed to WalkedEntries by pointer, and grows by one
  // for each entry below whose report has a problem.
  size_t unreadable = walk.failures;
  for (const WalkedEntry& walked : WalkedEntries(walk, reports, &unreadable)) {
    const EntryReport& entry = *walked.report;
    if (!entry.problem.empty()) {
      // Number 0 means no particular subsong and adds nothing; number 3 adds " (subsong 3)".
      std::string which =
          walked.number > 0 ? " (subsong " + std::to_string(walked.number) + ")" : "";
      PrintError(walked.path + which + ": unreadable: " + entry.problem);
      ++unreadable;
      continue;
    }
    playlist.push_back(PlaylistEntry{walked.path, walked.number, walked.subsongs, entry.length,
                                     FieldValue(entry.meta, "title"),
                                     FieldValue(entry.meta, "artist")});
  }

  // Stays empty without --relative, and PlaylistText is given it either way.
  std::string relative_to;
  if (args.Has("relative")) {
    relative_to =
        output.empty() ? AbsoluteLocalPath(".") : LocalFolderOf(AbsoluteLocalPath(output));
  }
  const std::string text = PlaylistText(playlist, relative_to);
  // A stop that came while the unreadable entries were reported still leaves the old playlist.
  if (StopSignal() != 0) return stopped();
  if (output.empty()) {
    PrintOut(text);
    // A playlist lost on its way out gets no summary: the write error is the last word.
    if (!FlushStandardOutput()) return kExitFailure;
  } else if (!replacement->Commit(text, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  if (!session.Quiet()) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Files and entries are counted apart, since a file can have several subsongs with an entry
    // for each.
    std::fprintf(stderr, "Scanned %zu files: %zu entries, %zu unreadable, in %.1f s%s%s\n",
                 paths.size(), playlist.size(), unreadable, seconds, output.empty() ? "" : "; wrote ",
                 output.c_str());
  }
  // Only a scan to standard output gets here with a failed path, as one with an output file
  // returned right after the walk. This status goes before the one for an incomplete playlist.
  if (walk.any_failed) return kExitFailure;
  if (unreadable == 0) return kExitOk;
  // The total adds the entries written to those left out: 40 in the playlist and 2 unreadable give
  // "2 of 42".
  PrintError(std::to_string(unreadable) + " of " + std::to_string(playlist.size() + unreadable) +
             " entries are not in the playlist (unreadable or timed out)");
  return kExitIncomplete;
}

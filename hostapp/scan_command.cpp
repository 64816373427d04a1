// opalsong scan PATH... [-o PLAYLIST.m3u8] [--jobs N] [--timeout SECONDS]
#include <chrono>
#include <cmath>
#include <cstdio>

#include "hostapp/command_line.h"
#include "hostapp/command_support.h"
#include "hostapp/commands.h"
#include "hostapp/file_replace.h"
#include "hostapp/playlist_walk.h"
#include "hostapp/progress_bar.h"
#include "hostapp/track_path.h"
#include "hostapp/track_report.h"
#include "hostapp/worker_pool.h"

namespace {

constexpr double kDefaultTimeLimit = 20;

const CommandSpec kScan = {
    "scan",
    "PATH...",
    "Lists the entries as 'list' does and reads the track information of every one in\n"
    "parallel worker processes. A file that crashes its worker or stays silent past the time\n"
    "limit is reported as unreadable, and the scan goes on. Writes an extended M3U playlist\n"
    "(to standard output without -o) and prints a summary on stderr.",
    1,
    SIZE_MAX,
    {{"output", 'o', "PLAYLIST.m3u8", "write the playlist to this file"},
     {"jobs", 'j', "N", "worker processes (default: one per processor)"},
     {"timeout", 0, "SECONDS", "time limit per entry (default 20)"},
     kRateOption,
     kCoreOption},
    "Examples:\n"
    "  opalsong scan ~/music/adlib -o adlib.m3u8\n"
    "  opalsong scan songs.zip more/ --jobs 4\n"};

// "#EXTINF" text: "ARTIST - TITLE", the title, or the file name; "[K/N]" for subsong K of N.
std::string EntryTitle(const std::string& path, const EntryReport& entry, size_t entries) {
  // Entries that carry a problem never get here, so the fields are those the worker read from the
  // opened track.
  std::string title = FieldValue(entry.meta, "title");
  std::string artist = FieldValue(entry.meta, "artist");
  if (title.empty()) title = MakeTrackPath(path).Name();
  if (!artist.empty()) title = artist + " - " + title;
  // Number 0 stands for a file the enumerator did not split, so it gets no suffix. With three
  // entries in the report, subsong 2 ends in " [2/3]"; entries that failed count in the total too.
  if (entry.number > 0)
    title += " [" + std::to_string(entry.number) + "/" + std::to_string(entries) + "]";
  // The playlist is read line by line, so a line break inside a tag would end the "#EXTINF" line
  // early and turn the rest of the title into a path.
  for (char& c : title)
    if (c == '\r' || c == '\n') c = ' ';
  return title;
}

}  // namespace

// Checks every option before the session starts, so a usage error costs no component load. Then it
// walks the paths, has the workers read them, and builds the whole playlist in memory before any
// of it is written.
int RunScan(const GlobalOptions& options, int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  ParsedCommand args;
  int status = kExitOk;
  if (!ParseCommandOrFinish(kScan, argc, argv, &args, &status)) return status;
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("scan", run_problem);
  std::string problem;
  // Stays 0 without --jobs, which keeps the default of one worker per processor further down.
  long jobs = 0;
  if (args.Has("jobs") && !ParseCount(args.Value("jobs"), 1, 1024, &jobs))
    return UsageError("scan", "--jobs needs a whole number from 1 to 1024, not '" +
                                  args.Value("jobs") + "'");
  double time_limit = kDefaultTimeLimit;
  if (args.Has("timeout") &&
      (!ParseSeconds(args.Value("timeout"), &time_limit) || time_limit <= 0))
    return UsageError("scan", "--timeout needs seconds above 0, not '" + args.Value("timeout") + "'");

  Session session;
  status = StartRunSession(&session, options, "scan", run);
  if (status != kExitOk) return status;
  WalkResult walk = WalkPaths(session.Component(), args.operands);
  const std::vector<std::string> paths = walk.Paths();
  // Needs the started session: the workers get its component path and the bytes of its settings
  // store.
  WorkerPoolOptions pool = WorkerPoolOptionsFor(session);
  if (jobs > 0) pool.jobs = static_cast<int>(jobs);
  pool.time_limit = time_limit;
  ProgressBar progress(!session.Quiet());
  // The reports come back in the order of `paths`, whichever worker finishes first, so reports[i]
  // belongs to paths[i]. The callback counts closed files, not entries.
  std::vector<FileReport> reports = ReadInWorkers(
      pool, WorkKind::kTrackInfo, paths,
      [&progress](size_t done, size_t total) { progress.ShowCount("scanning", done, total); });
  progress.Finish();

  std::string playlist = "#EXTM3U\n";
  size_t entries = 0, unreadable = 0;
  for (size_t i = 0; i < reports.size(); ++i) {
    const FileReport& report = reports[i];
    // The whole file was lost before its entries were known, so it counts once, however many songs
    // it holds.
    if (!report.problem.empty()) {
      PrintError(paths[i] + ": unreadable: " + report.problem);
      ++unreadable;
      continue;
    }
    for (const EntryReport& entry : report.entries) {
      // One bad entry leaves its siblings in the playlist: a file of five with two failures adds
      // three to `entries` and two to `unreadable`.
      if (!entry.problem.empty()) {
        std::string which = entry.number > 0 ? " (subsong " + std::to_string(entry.number) + ")" : "";
        PrintError(paths[i] + which + ": unreadable: " + entry.problem);
        ++unreadable;
        continue;
      }
      // M3U lengths are whole seconds, so 184.5 is written as 185.
      playlist += "#EXTINF:" + std::to_string(std::lround(entry.length)) + "," +
                  EntryTitle(paths[i], entry, report.entries.size()) + "\n" + paths[i] + "\n";
      ++entries;
    }
  }

  std::string output = args.Value("output");
  if (output.empty()) {
    std::fputs(playlist.c_str(), stdout);
  } else if (!ReplaceFile(output, playlist, false, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  if (!session.Quiet()) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "Scanned %zu files: %zu entries, %zu unreadable, in %.1f s%s%s\n",
                 paths.size(), entries, unreadable, seconds, output.empty() ? "" : "; wrote ",
                 output.c_str());
  }
  // Unreadable files and entries do not change the exit status; a failure noted by the walk does,
  // though the playlist has been written by then.
  return walk.any_failed ? kExitFailure : kExitOk;
}

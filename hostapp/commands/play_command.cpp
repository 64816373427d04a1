// opalsong play PATH... [-o OUT] [--subsong N] [--from SECONDS] [--seconds SECONDS]
//   [--fade SECONDS] [--shuffle] [--loop] [--repeat]
#include <algorithm>
#include <cstdio>
#include <random>

#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/key_commands.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/output/audio_output.h"
#include "hostapp/output/output_names.h"
#include "hostapp/output/queue_playback.h"
#include "hostapp/output/track_text.h"
#include "hostapp/scan/playlist_files.h"
#include "hostapp/scan/playlist_walk.h"
#include "hostapp/scan/workers.h"

// Plays songs or writes them out, by turning the operands into one queue that PlayQueue works
// through. RunPlay first refuses what the options alone show to be wrong, then starts the session
// and checks the output's place, and after that walks the paths. Checks that need the number of
// songs wait until the queue is built. The count of failed songs is carried from the walk through
// the enumeration to the playback, and together with the number played it decides the exit status.
const CommandGrammar kPlayCommand = {
    "play",
    "PATH...",
    "play songs through the sound device, or write them as WAV or FLAC",
    "Plays songs through the sound device, one after another without a gap, or decodes them\n"
    "to WAV or FLAC files or to WAV on standard output. A PATH is a song, a folder or an\n"
    "archive (their songs in the order 'list' gives), or a playlist (.m3u, .m3u8, .pls).\n"
    "Each song stops at its end, at its length, or after --seconds; Ctrl-C stops at once. On\n"
    "a terminal it shows the position, where the song will stop, and the song's place in\n"
    "the queue, and the keys below act while it plays.",
    1,
    SIZE_MAX,
    {{"output", 'o', "OUT",
      "write FILE.wav, FILE.flac, or - for WAV on standard output, instead of playing; for\n"
      "several songs a folder DIR/ or a pattern such as '%n - %t.flac'"},
     {"subsong", 0, "N", "subsong N of a file that holds several, from 1 (default: the first)"},
     {"from", 0, "SECONDS", "start this far into each song (seconds, M:SS or H:MM:SS)"},
     {"seconds", 0, "SECONDS", "play at most this much of each song"},
     {"fade", 0, "SECONDS",
      "fade the last SECONDS out to silence (before --seconds or the song's end; default "
      "none)"},
     {"shuffle", 0, nullptr, "play the songs in a random order (a new one each round of --loop)"},
     {"loop", 0, nullptr, "start the list over after its last song, until stopped"},
     {"repeat", 0, nullptr, "start each song over at its end, until a key moves on"},
     kRateOption,
     kCoreOption},
    "A song is a file or an archive member, ARCHIVE|MEMBER (quote the '|' for the shell). A\n"
    "playlist's paths are taken from its folder; its ARCHIVE|MEMBER entries, and the subsongs\n"
    "that opalsong's own playlists name, are followed. A song that cannot be opened is\n"
    "reported and passed over: the exit status is then 3, or 1 when none could be played.\n"
    "\nKeys, while playing through the device on a terminal:\n"
    "  space, p    pause, or go on          left, right  5 s back, 5 s on\n"
    "  n, >        the next song            down, up     60 s back, 60 s on\n"
    "  <           the song before          ?            show the keys\n"
    "  q           stop playing\n"
    "\nFile names for several songs (-o): %n the song's number in the queue, %t its title (its\n"
    "file name when it has none), %a its artist, %f its file name, %% a '%'; DIR/ stands for\n"
    "'DIR/%n - %t.wav'.\n"
    "\nExamples:\n"
    "  opalsong play ../shared/corpus/SMKEREM.HSC             # through the sound device\n"
    "  opalsong play ../shared/corpus/SMKEREM.HSC ../shared/corpus/BEGIN.KSM --seconds 20\n"
    "  opalsong play ../shared/corpus --shuffle --seconds 20 --fade 2  # a folder's songs\n"
    "  opalsong play ../shared/corpus/VIB_VOL3.D00 -o vib.flac  # tagged with title and artist\n"
    "  opalsong play ../shared/corpus/SMKEREM.HSC --from 1:00 --seconds 20 --fade 5 -o part.wav\n"
    "  opalsong play ../shared/corpus/SNDTRACK.CMF --seconds 1:30 --fade 10  # it never ends\n"
    "  opalsong play ../shared/corpus/VIB_VOL3.D00 --rate 44100 --core orvane -o - > vib.wav\n"};

namespace {

// The songs that the walk's files stand for, in walk order: a song named by itself plays its
// first song (or --subsong's); a playlist's entry the subsong it names; a file found in a
// folder or an archive every entry the subsong enumerator gives it, as 'list' shows them
// (read in worker processes, since AdPlug crashes on some damaged files). `failed` counts
// those that could not be read.
std::vector<QueueSong> QueueOfWalk(const Session& session, const WalkResult& walk, int32_t number,
                                   size_t* failed) {
  // Holds the files that need the subsong enumerator, a subset of the walk. The index vector
  // beside it maps a file's place in the walk to its place here, with SIZE_MAX for a file that is
  // not enumerated: a named song followed by two files from a folder gives SIZE_MAX, 0, 1.
  WalkResult enumerated;
  std::vector<size_t> enumerated_index(walk.files.size(), SIZE_MAX);
  for (size_t i = 0; i < walk.files.size(); ++i) {
    // A file named by itself, or one whose number a playlist gave, stands for exactly one song, so
    // it needs no worker to load it.
    if (walk.files[i].named || walk.files[i].number != kEveryEntry) continue;
    enumerated_index[i] = enumerated.files.size();
    enumerated.files.push_back(walk.files[i]);
  }
  std::vector<FileReport> reports;
  if (!enumerated.files.empty())
    reports = ReadInWorkers(session, WorkerPoolOptionsFor(session), WorkKind::kEntries,
                            enumerated.Paths(), nullptr);
  // The entries refer to files by their index in the enumerated subset, not in the walk. With
  // nothing to enumerate, both inputs are empty.
  const std::vector<WalkedEntry> entries = WalkedEntries(enumerated, reports, failed);
  std::vector<QueueSong> queue;
  size_t next_entry = 0;
  for (size_t i = 0; i < walk.files.size(); ++i) {
    const WalkedTrack& file = walk.files[i];
    if (enumerated_index[i] == SIZE_MAX) {
      // In this branch a file without a number of its own must be one named by itself, since the
      // others were enumerated. It takes the number from --subsong, or 0 without it; a playlist's
      // entry keeps its own.
      const bool named = file.number == kEveryEntry;
      queue.push_back({file.path, named ? number : file.number, named});
      continue;
    }
    // Merges in one pass, which needs the entries in the order of their files; one out of order
    // would hold the cursor back and lose those after it. Entries for files 0, 0 and 2 give file 0
    // two songs, file 1 none and file 2 one.
    for (; next_entry < entries.size() && entries[next_entry].file == enumerated_index[i];
         ++next_entry)
      queue.push_back({file.path, entries[next_entry].number, true});
  }
  return queue;
}

// What to say when `operands`, each of them usable, hold no song.
std::string NothingToPlay(const std::vector<std::string>& operands) {
  // Several paths get one general message; the tests below explain a single path.
  if (operands.size() > 1) return "no song to play in these paths";
  const TrackPath path = MakeTrackPath(operands[0]);
  std::string why;
  // The folder test goes before the playlist test, which goes by the name, so a folder called
  // songs.m3u is still reported as a folder. An archive member is no local path and skips the
  // lookup.
  if (!path.IsMember() && LocalKindOf(path.full, &why) == LocalKind::kFolder)
    return path.full + ": is a folder without songs";
  if (PlaylistFormatOf(path.Name()) != PlaylistFormat::kNone)
    return path.full + ": the playlist lists no songs";
  return path.full + ": holds no songs";
}

}  // namespace

// RunDemo enters here too, with its own parsed options and a temporary file as the operand. An
// option that its grammar lacks must therefore count as not given.
int RunPlay(const GlobalOptions& options, const ParsedCommand& args) {
  RunSettings run;
  std::string run_problem = RunSettingsOptions(args, &run);
  if (!run_problem.empty()) return UsageError("play", run_problem);
  std::string problem;
  int32_t number = 0;
  problem = SubsongOption(args, &number);
  if (!problem.empty()) return UsageError("play", problem);
  QueueOptions queue_options;
  // A reference into queue_options, so the times parsed in the loop below land directly in what
  // PlayQueue receives: --from 1:30 sets limits.from to 90.
  PlaybackLimits& limits = queue_options.limits;
  for (const auto& [name, seconds] : {std::pair<const char*, double*>{"from", &limits.from},
                                      {"seconds", &limits.seconds},
                                      {"fade", &limits.fade}}) {
    if (args.Has(name) && !ParseSeconds(args.Value(name), seconds))
      return UsageError("play", std::string("--") + name + " needs " + kTimeForms + ", not '" +
                                    args.Value(name) + "'");
  }
  // No audio at all is no song: a run that asks for none is refused before it starts.
  if (args.Has("seconds") && limits.seconds <= 0)
    return UsageError("play", std::string("--seconds needs a time above 0 (") + kTimeForms +
                                  "), not '" + args.Value("seconds") + "'");
  queue_options.from_text = args.Value("from");
  queue_options.fade_text = args.Value("fade");
  queue_options.shuffle = args.Has("shuffle");
  queue_options.loop = args.Has("loop");
  queue_options.repeat = args.Has("repeat");
  queue_options.quiet = options.quiet;

  const std::string output = args.Value("output");
  OutputKind& kind = queue_options.output_kind;
  // Sets two things: the kind, through the reference into queue_options, and the output text that
  // the per-song checks read.
  kind = OutputKindOf(output, &queue_options.output);
  AudioFormat format;
  if ((kind == OutputKind::kOneFile || kind == OutputKind::kStdout) &&
      !AudioFormatOf(output, &format))
    return UsageError("play", "-o " + output + ": the output must end in .wav or .flac, or be -");
  if (kind == OutputKind::kOneFile) queue_options.output = output;
  if (kind == OutputKind::kPerSong) {
    // Tried as if for one song, so that a pattern wrong in itself is refused before the session
    // starts. The real number of songs is known after the walk, and the pattern is checked again
    // with it then.
    problem = PatternProblem(queue_options.output, 1);
    if (!problem.empty()) return UsageError("play", problem);
  }
  if (kind == OutputKind::kStdout && IsTerminal(stdout))
    return UsageError("play", "-o -: audio is not written to a terminal; pipe it (| aplay) or "
                              "name a file");
  // Endless playback is left to the device and to standard output, where a stop signal or the
  // reader can end it.
  if ((queue_options.loop || queue_options.repeat) &&
      (kind == OutputKind::kOneFile || kind == OutputKind::kPerSong))
    return UsageError("play", std::string(queue_options.loop ? "--loop" : "--repeat") +
                                  " plays for ever, which no file can hold: play through the "
                                  "device, or write to a pipe with -o -");

  Session session;
  int status = StartRunSession(&session, options, "play", run);
  if (status != kExitOk) return status;
  ShowSoundSystemMessages(options.verbose);
  std::string why;
  // The name has already passed the format check, so this catches a folder whose own name ends
  // like an audio file. It comes before the walk, so no song is read in vain.
  if (kind == OutputKind::kOneFile && LocalKindOf(output, &why) == LocalKind::kFolder) {
    PrintError(output + ": is a folder");
    return kExitFailure;
  }
  if (kind == OutputKind::kPerSong) {
    const std::string folder = LocalFolderOf(queue_options.output);
    // An empty folder means that the pattern names none, as in '%n - %t.flac', and there is
    // nothing to look up.
    if (!folder.empty() && LocalKindOf(folder, &why) != LocalKind::kFolder) {
      PrintError(folder + ": no such folder to write the songs into");
      return kExitFailure;
    }
  }

  // From here a stop signal ends the run cleanly: readers stopped, nothing half written.
  StopSignalWatch stop;
  // Each named song is opened by a decoder instance of its own, which asks the filename
  // test of it when its turn comes.
  WalkOptions walk_options;
  walk_options.named_untested = true;
  const WalkResult walk = WalkPaths(session.Component(), args.operands, walk_options);
  if (args.Has("subsong")) {
    // One number can apply to one file alone: several files, a file found in a folder, and a
    // playlist entry with its own number are all refused.
    if (walk.files.size() != 1 || !walk.files[0].named || walk.files[0].number != kEveryEntry) {
      // When the one path itself failed, the run ends as a failure instead of blaming --subsong
      // for it.
      if (walk.failures > 0 && walk.files.empty()) return kExitFailure;
      return UsageError("play", "--subsong picks a song of one file, named by itself");
    }
    // Checked here so that a number the file does not have is a usage error, not a song that
    // failed to play.
    problem = SubsongProblem(session.Component(), walk.files[0].path, number);
    if (!problem.empty()) return UsageError("play", problem);
  }
  // Starts with what the walk lost; QueueOfWalk adds the files that could not be enumerated, and
  // the playback's failures are added after PlayQueue.
  size_t failed = walk.failures;
  const std::vector<QueueSong> queue = QueueOfWalk(session, walk, number, &failed);
  // Has to come before the test for an empty queue: a stop during the enumeration can leave the
  // queue short or empty, which would then be reported as paths without songs.
  if (StopSignal() != 0)
    return StoppedStatus(std::string("stopped by SIG") + StopSignalName(StopSignal()));
  if (queue.empty()) {
    // With failures counted, the paths were not simply without songs, so this explanation would be
    // wrong.
    if (failed == 0) PrintError(NothingToPlay(args.operands));
    return kExitFailure;
  }
  // Judged by songs, not by operands: a folder that holds a single song may go to one file, while
  // one file with several subsongs found in a folder may not.
  if (kind == OutputKind::kOneFile && queue.size() > 1)
    return UsageError("play", "-o " + output + " is one file, for " + std::to_string(queue.size()) +
                                  " songs: write them into a folder (-o DIR/) or by a pattern "
                                  "(-o '%n - %t.flac')");
  if (kind == OutputKind::kPerSong) {
    problem = PatternProblem(queue_options.output, queue.size());
    if (!problem.empty()) return UsageError("play", problem);
  }
  // Drawn once for the run and handed over with the options, whether or not --shuffle was given.
  queue_options.seed = std::random_device()();

  const QueueResult result = PlayQueue(session.Component(), queue, queue_options);
  failed += result.failed;
  // Looked at before the other results, so that a stopped run answers the signal's status even if
  // it also left a problem. A file left unfinished is named in preference to the general wording.
  if (result.stop_signal) {
    return StoppedStatus("interrupted; " +
                         (!result.unfinished.empty()    ? result.unfinished + " was not written"
                          : kind == OutputKind::kStdout ? std::string("output stopped")
                                                        : std::string("playing stopped")));
  }
  // An unfit result counts as a usage error and answers 2, while a problem answers 1; neither goes
  // on to the closing notes.
  if (!result.unfit.empty()) return UsageError("play", result.unfit);
  if (!result.problem.empty()) {
    PrintError(result.problem);
    return kExitFailure;
  }
  // Frames over rate: 960000 frames at 48000 Hz are 20 seconds. A rate of 0 gives 0 seconds
  // instead of a division by zero.
  const double seconds =
      result.sample_rate ? static_cast<double>(result.frames) / result.sample_rate : 0;
  if (!session.Quiet() && result.played > 0) {
    // The count appears when the queue held more than one song, even if just one of them was
    // played: "1 song, ".
    const std::string songs = queue.size() > 1 ? std::to_string(result.played) +
                                                     (result.played == 1 ? " song, " : " songs, ")
                                               : std::string();
    // The device and standard output get a closing note here; the kinds that write files get none
    // from this function.
    if (kind == OutputKind::kDevice) {
      PrintNote("Played " + songs + DurationText(seconds) + " at " +
                std::to_string(result.sample_rate) + " Hz");
    } else if (kind == OutputKind::kStdout) {
      char speed[64];
      // Audio time over elapsed time: 60 seconds decoded in 2 give 30.0. An elapsed time of 0
      // prints 0.0 rather than dividing by it.
      std::snprintf(speed, sizeof speed, " (%.1f times real time)",
                    result.wall_seconds > 0 ? seconds / result.wall_seconds : 0.0);
      PrintNote("Wrote standard output: " + songs + DurationText(seconds) + " at " +
                std::to_string(result.sample_rate) + " Hz" + speed);
    }
  }
  // A run for one lone song gets no count of failures, since "1 song could not be played" would
  // add nothing to its exit status.
  if (failed > 0 && queue.size() + walk.failures > 1 && !session.Quiet())
    PrintNote(std::to_string(failed) + (failed == 1 ? " song" : " songs") + " could not be played");
  // Tested before the failures, so a run that played nothing answers 1 even when songs failed.
  // With 2 played and 1 failed the answer is 3.
  if (result.played == 0) return kExitFailure;
  return failed > 0 ? kExitIncomplete : kExitOk;
}

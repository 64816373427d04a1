/*
 * Plays a list of songs by opening each one when its turn comes, checking the limits against its
 * length and handing it to a single SongPlayer that lasts for the whole queue. SongOrder holds the
 * position, and the outcome of Play decides whether the loop moves on, goes back, opens the same
 * song again or ends. A song that cannot be opened or turns out silent is counted, marked in the
 * order and passed over, while a failed Play or a stop signal ends the queue.
 */
#include "hostapp/output/queue_playback.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "hostapp/host_objects/crash_report.h"
#include "hostapp/host_objects/session.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/output/song_order.h"
#include "hostapp/output/song_player.h"
#include "hostapp/output/track_text.h"

namespace {

// Opens `song` for decoding: empty, or why it cannot be played.
std::string OpenSong(const ComponentModule& component, const QueueSong& song, OpenedTrack* track) {
  std::string problem = OfferTrack(component, song.path, track);
  if (!problem.empty()) return problem;
  if (!song.number_known && song.number > 1) {
    const std::vector<int32_t> numbers = SubsongNumbers(component, song.path);
    // An empty list is worded like a list of one: asking for 3 then gives "no subsong 3 (the file
    // has one song)".
    if (std::find(numbers.begin(), numbers.end(), song.number) == numbers.end())
      return "no subsong " + std::to_string(song.number) + " (the file has " +
             (numbers.size() <= 1 ? std::string("one song")
                                  : std::to_string(numbers.size()) + " subsongs") +
             ")";
  }
  return OpenOfferedTrack(kOpenFillInfo | kOpenDecode, track);
}

// Empty when the limits fit the song; otherwise why not.
std::string LimitsProblem(const QueueOptions& options, double length) {
  const PlaybackLimits& limits = options.limits;
  // A start equal to the length is refused too, as nothing would remain; a start of 0 passes
  // whatever the length.
  if (limits.from > 0 && limits.from >= length)
    return "--from " + options.from_text + " is not before the end of the song (" +
           DurationText(length) + ")";
  // Negative seconds mean no limit. With a length of 70, from 60 and seconds 30, min(30, 10)
  // leaves 10 to write, so a fade of 10 passes and one of 12 is refused.
  const double written =
      limits.seconds >= 0 ? std::min(limits.seconds, length - limits.from) : length - limits.from;
  if (limits.fade > written)
    return "--fade " + options.fade_text + " is longer than the " + DurationText(written) +
           " to be written";
  return std::string();
}

// "Playing [2/5] PATH (subsong 2)", what is known of the song, its format and length.
std::string Header(const QueueSong& song, const OpenedTrack& track, size_t place, size_t count) {
  std::string header = "Playing ";
  if (count > 1) header += "[" + std::to_string(place) + "/" + std::to_string(count) + "] ";
  header += song.path.full;
  if (song.number > 0) header += " (subsong " + std::to_string(song.number) + ")";
  const std::string title = Trimmed(FieldValue(track.record.Meta(), "title"));
  const std::string artist = Trimmed(FieldValue(track.record.Meta(), "artist"));
  if (!title.empty() || !artist.empty())
    header += "\n  " + title + (artist.empty() ? "" : " by ") + artist;
  return header + "\n  " + FieldValue(track.record.Info(), "codec") + ", " +
         DurationText(track.record.Length());
}

}  // namespace

QueueResult PlayQueue(const ComponentModule& component, const std::vector<QueueSong>& songs,
                      const QueueOptions& options) {
  QueueResult result;
  if (songs.empty()) return result;
  StopSignalWatch stop;
  const auto start = std::chrono::steady_clock::now();
  const bool device = options.output_kind == OutputKind::kDevice;
  const bool files =
      options.output_kind == OutputKind::kOneFile || options.output_kind == OutputKind::kPerSong;
  // With file outputs the shared output stays empty as well, but each turn then carries its own
  // file name, and `device` being false keeps the keys unread.
  SongPlayer player(options.limits, options.output_kind == OutputKind::kStdout ? "-" : "", device,
                    !options.quiet);
  SongOrder order(songs.size(), options.shuffle, options.loop, options.seed);
  std::string problem;
  // The current song plays again (--repeat, or a seek back after the decoder's end), from
  // `again_from` when that is 0 or more.
  bool again = false;
  double again_from = -1;

  auto stopped = [&](const std::string& unfinished) {
    result.stop_signal = StopSignal();
    result.unfinished = unfinished;
  };
  while (true) {
    const QueueSong& song = songs[order.Current()];
    ReportCrashesOf(song.path.full);
    OpenedTrack track(song.path.full, song.number);
    problem = OpenSong(component, song, &track);
    if (problem.empty()) {
      problem = LimitsProblem(options, track.record.Length());
      // In a longer queue the same misfit is only printed below and the song passed over, since
      // the limits may suit the others.
      if (!problem.empty() && songs.size() == 1) {
        result.unfit = problem;  // the one song the limits do not fit: the command line is wrong
        ++result.failed;
        break;
      }
    }
    if (!problem.empty()) {
      PrintError(song.path.full + ": " + problem);
      ++result.failed;
      // Marked before Next looks ahead, or a looping queue would come back to this song every
      // round; once all are marked, Next returns false and the loop ends.
      order.PassOver();
      if (!order.Next()) break;
      continue;
    }

    SongTurn turn;
    turn.track = &track;
    turn.place = order.Place();
    turn.count = order.Count();
    turn.start = again_from;
    if (!options.quiet && !again) turn.header = Header(song, track, turn.place, turn.count);
    if (options.output_kind == OutputKind::kOneFile) turn.output = options.output;
    if (options.output_kind == OutputKind::kPerSong)
      turn.output = PatternFileName(
          options.output,
          SongNaming{turn.place, turn.count, FieldValue(track.record.Meta(), "title"),
                     FieldValue(track.record.Meta(), "artist"), song.path.Name()});
    turn.tags = TrackTags(track.record);
    // Under --repeat no turn is last, because the song follows itself; the player waits for the
    // device to run empty only on a last turn.
    turn.last = !order.HasNext() && !options.repeat;
    // Through the device a song is announced when it is heard, after the songs queued before
    // it; written, at once.
    if (!turn.header.empty() && !device) {
      PrintNote(turn.header);
      turn.header.clear();
    }

    const long long frames_before = player.Frames();
    SongPlayer::Outcome outcome = player.Play(turn, &problem);
    // Tested before `again` is cleared, so a repeat or a reopening does not count the song twice;
    // returning to it with the previous key does.
    if (!again && outcome != SongPlayer::Outcome::kSilent) ++result.played;
    again = false;
    again_from = -1;
    if (outcome == SongPlayer::Outcome::kEnded && files) {
      if (!player.FinishFile(&problem)) {
        // Rewriting the outcome sends a failed completion through the same branches below as a
        // failed Play.
        outcome = StopSignal() != 0 ? SongPlayer::Outcome::kStopped : SongPlayer::Outcome::kFailed;
      } else if (!options.quiet) {
        // Frames() runs on over the whole queue, so the difference is this song's share: 132300
        // frames at 44100 Hz are 3 seconds, and if the file took 0.1 seconds that is 30.0 times
        // real time.
        const double seconds =
            static_cast<double>(player.Frames() - frames_before) / std::max(player.SampleRate(), 1);
        char line[128];
        std::snprintf(line, sizeof line, ": %s at %d Hz (%.1f times real time)",
                      DurationText(seconds).c_str(), player.SampleRate(),
                      player.FileSeconds() > 0 ? seconds / player.FileSeconds() : 0.0);
        PrintNote("Wrote " + turn.output + line);
      }
    }
    if (outcome == SongPlayer::Outcome::kStopped) {
      stopped(turn.output);
      break;
    }
    if (outcome == SongPlayer::Outcome::kFailed) {
      result.problem = problem;
      break;
    }
    if (outcome == SongPlayer::Outcome::kSilent) {  // no song, as one that cannot be opened
      PrintError(problem);
      ++result.failed;
      order.PassOver();
      if (!order.Next()) break;
      continue;
    }
    // Quitting sets neither a problem nor a signal, so Finish still runs after the loop and closes
    // the shared output.
    if (outcome == SongPlayer::Outcome::kQuit) break;
    if (outcome == SongPlayer::Outcome::kReopen ||
        (outcome == SongPlayer::Outcome::kEnded && options.repeat)) {
      again = true;
      // If decoding has ended while 68.5 s is heard, a 5 second seek back makes this 63.5, which
      // becomes the next turn's start; a plain repeat leaves -1 and starts where the limits say.
      if (outcome == SongPlayer::Outcome::kReopen) again_from = player.RestartAt();
    } else if (outcome == SongPlayer::Outcome::kPrevious) {
      order.Previous();  // at the first song, it starts again
    } else if (!order.Next()) {
      break;
    }
  }

  if (result.stop_signal == 0 && result.problem.empty() && result.unfit.empty()) {
    const SongPlayer::Outcome outcome = player.Finish(&problem);
    if (outcome == SongPlayer::Outcome::kStopped) stopped(std::string());
    if (outcome == SongPlayer::Outcome::kFailed) result.problem = problem;
  }
  // Read after Finish, which can still drop queued audio on a key and so lower the count.
  result.frames = player.Frames();
  result.sample_rate = player.SampleRate();
  result.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

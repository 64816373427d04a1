#include "hostapp/output/song_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "hostapp/host_objects/session.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/output/fade_out.h"
#include "hostapp/output/track_text.h"

namespace {

// How far the device's queue runs ahead of what is heard: enough to ride out a slow block on
// a busy machine, or the opening of the next song, whose length walk can take some hundred
// milliseconds; decoded in some 20 ms. A key is still heard at once: it drops what is queued.
constexpr double kAheadSeconds = 2;
// How long a wait for keys, or for room in the device's queue, lasts at most: short beside
// the queue, so that a device that plays faster than real time (SDL's disk driver in the
// tests) never runs dry while it waits.
constexpr int kWaitMilliseconds = 5;
// Seeks of the arrow keys.
constexpr double kShortSeek = 5;
constexpr double kLongSeek = 60;

long long FramesIn(double seconds, int rate) { return std::llround(std::max(0.0, seconds) * rate); }

double SecondsIn(long long frames, int rate) {
  return rate > 0 ? static_cast<double>(frames) / rate : 0;
}

double SeekOf(KeyCommand command) {
  switch (command) {
    case KeyCommand::kBack:
      return -kShortSeek;
    case KeyCommand::kForward:
      return kShortSeek;
    case KeyCommand::kBackMinute:
      return -kLongSeek;
    case KeyCommand::kForwardMinute:
      return kLongSeek;
    default:
      return 0;
  }
}

}  // namespace

AudioTags TrackTags(const TrackRecord& record) {
  AudioTags tags;
  tags.title = FieldValue(record.Meta(), "title");
  tags.artist = FieldValue(record.Meta(), "artist");
  tags.comment = FieldValue(record.Meta(), "description");
  tags.track_number = FieldValue(record.Meta(), "tracknumber");
  return tags;
}

std::string PlayStatusText(const PlayStatus& status) {
  std::string text = DurationText(status.position) + " / " + DurationText(status.end);
  if (status.paused) text += " (paused)";
  if (status.count > 1)
    text += "  [" + std::to_string(status.place) + "/" + std::to_string(status.count) + "]";
  if (status.speed > 0) {
    char speed[32];
    std::snprintf(speed, sizeof speed, "  x%.1f", status.speed);
    text += speed;
  }
  if (!status.title.empty() || !status.artist.empty()) {
    text += "  " + status.title;
    if (!status.artist.empty()) text += (status.title.empty() ? "by " : " by ") + status.artist;
  }
  return text;
}

// A song on the device's queue: shown from the moment its first frame there is heard.
struct SongPlayer::Heard {
  long long start = 0;        // frames of the output written before its first one
  long long first_frame = 0;  // the song's frame that its first frame there is
  int rate = 0;
  std::string header;  // told when it is first heard
  PlayStatus status;
  bool announced = false;
};

SongPlayer::SongPlayer(const PlaybackLimits& limits, std::string output, bool keys, bool status)
    : limits_(limits),
      output_(std::move(output)),
      keys_(keys && output_.empty() ? TerminalKeys::Open() : nullptr),
      status_(status) {}

SongPlayer::~SongPlayer() { status_.Finish(); }

long long SongPlayer::HeardFrames() const {
  return frames_ - (writer_ && !own_file_ ? writer_->PendingFrames() : 0);
}

void SongPlayer::DropPending() {
  if (!Live()) return;
  frames_ = HeardFrames();
  writer_->DropPending();
}

std::vector<KeyCommand> SongPlayer::WaitForKeys(int milliseconds) {
  if (!keys_) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return {};
  }
  return key_decoder_.Feed(keys_->Read(milliseconds));
}

void SongPlayer::ShowStatus(bool force) {
  if (heard_.empty()) return;
  const long long heard = HeardFrames();
  // The song heard is the last one whose first frame has been reached.
  while (heard_.size() > 1 && heard >= heard_[1].start) heard_.pop_front();
  Heard& song = heard_.front();
  if (!song.announced && !song.header.empty()) PrintNote(song.header);
  song.announced = true;
  if (!status_.Enabled()) return;
  PlayStatus status = song.status;
  status.position = SecondsIn(std::max(0LL, heard - song.start) + song.first_frame, song.rate);
  status.position = std::min(status.position, status.end);
  status.paused = paused_;
  if (!Live()) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - song_start_).count();
    const double written = SecondsIn(heard - song.start, song.rate);
    status.speed = elapsed > 0 ? written / elapsed : 0;
  }
  status_.Show(PlayStatusText(status), force || TerminalResized());
}

SongPlayer::Outcome SongPlayer::Play(const SongTurn& turn, std::string* problem) {
  OpenedTrack& track = *turn.track;
  DecoderService* decoder = track.decoder.get();
  const double length = track.record.Length();
  const double end =
      limits_.seconds >= 0 ? std::min(length, limits_.from + limits_.seconds) : length;
  const double start = turn.start >= 0 ? turn.start : limits_.from;
  if (start > 0) decoder->Seek(start);
  song_start_ = std::chrono::steady_clock::now();

  Heard song;
  song.header = turn.header;
  song.status.end = end;
  song.status.place = turn.place;
  song.status.count = turn.count;
  song.status.title = Trimmed(FieldValue(track.record.Meta(), "title"));
  song.status.artist = Trimmed(FieldValue(track.record.Meta(), "artist"));
  bool queued = false;  // `song` is on `heard_`

  // The rate is known from the track information before the first block, from the blocks
  // after; the frames to stop and fade at are counted from the song's start.
  int rate = 0;
  long long next_frame = 0, stop_frame = 0, fade_frames = 0;
  auto set_rate = [&](int known) {
    rate = known;
    next_frame = FramesIn(start, rate);
    stop_frame = FramesIn(end, rate);
    fade_frames = FramesIn(limits_.fade, rate);
  };
  set_rate(std::atoi(FieldValue(track.record.Info(), "samplerate").c_str()));

  AudioBlock block;
  bool ended = false;   // decoded up to where it stops
  bool sought = false;  // a seek came since the last block
  std::vector<KeyCommand> commands;
  while (true) {
    if (StopSignal() != 0) return Outcome::kStopped;
    if (commands.empty() && keys_) commands = WaitForKeys(0);
    for (KeyCommand command : commands) {
      switch (command) {
        case KeyCommand::kPause:
          paused_ = !paused_;
          if (writer_ && device_started_) writer_->Pause(paused_);
          ShowStatus(true);
          break;
        case KeyCommand::kNext:
          DropPending();
          return Outcome::kNext;
        case KeyCommand::kPrevious:
          DropPending();
          return Outcome::kPrevious;
        case KeyCommand::kQuit:
          DropPending();
          return Outcome::kQuit;
        case KeyCommand::kHelp:
          PrintNote(kKeysHelp);
          break;
        default: {  // a seek, from where the song is heard
          if (!queued || !Live()) break;
          const Heard& current = heard_.back();
          const long long heard =
              std::max(HeardFrames() - current.start, 0LL) + current.first_frame;
          const double target = std::max(0.0, SecondsIn(heard, rate) + SeekOf(command));
          DropPending();
          if (target >= end) return Outcome::kNext;
          // The decoder seeks only until it has reported the end.
          if (ended) {
            restart_at_ = target;
            return Outcome::kReopen;
          }
          decoder->Seek(target);
          next_frame = FramesIn(target, rate);
          song.announced = current.announced;
          song.start = frames_;
          song.first_frame = next_frame;
          heard_.clear();
          heard_.push_back(song);
          sought = true;
          ShowStatus(true);
        }
      }
    }
    commands.clear();

    const bool room =
        !Live() || writer_->PendingFrames() < static_cast<long long>(kAheadSeconds * rate_);
    if (!ended && room) {
      const int32_t status = decoder->RunBlock(&block);
      if (status < 0) {
        *problem = "the decoder has no song loaded";
        return Outcome::kFailed;
      }
      if (status == 0 && sought) {  // it had reached its end before the seek
        restart_at_ = SecondsIn(next_frame, rate);
        return Outcome::kReopen;
      }
      sought = false;
      if (status > 0 &&
          (block.bits_per_sample != 16 || block.channels == 0 || block.sample_rate == 0)) {
        *problem = "the decoder gave audio in a form other than 16-bit PCM";
        return Outcome::kFailed;
      }
      if (status > 0 && rate <= 0) set_rate(static_cast<int>(block.sample_rate));
      if (status > 0 && static_cast<int>(block.sample_rate) != rate) {
        *problem = "the decoder changed its sample rate within the song";
        return Outcome::kFailed;
      }
      const long long frames = status == 0
                                   ? 0
                                   : std::min<long long>(static_cast<long long>(block.Frames()),
                                                         stop_frame - next_frame);
      if (frames > 0) {
        // One writer for the songs while their form stays: the device plays them gapless.
        const int channels = static_cast<int>(block.channels);
        if (writer_ && !own_file_ && (rate != rate_ || channels != channels_)) {
          std::string ignored;
          writer_->Finish(&ignored);
          writer_.reset();
        }
        if (!writer_) {
          own_file_ = !turn.output.empty();
          writer_ =
              OpenAudioWriter(own_file_ ? turn.output : output_, rate, channels,
                              own_file_ || turn.count == 1 ? turn.tags : AudioTags(), problem);
          // A header cut short by the stop request is the stop.
          if (!writer_) return StopSignal() != 0 ? Outcome::kStopped : Outcome::kFailed;
          rate_ = rate;
          channels_ = channels;
          // The device starts once its queue is full (StartDevice).
          device_started_ = false;
          if (Live()) writer_->Pause(true);
        }
        if (!queued) {
          song.rate = rate;
          song.start = frames_;
          song.first_frame = next_frame;
          heard_.push_back(song);
          queued = true;
        }
        FadeOut(stop_frame, fade_frames)
            .Apply(block.samples.data(), static_cast<size_t>(frames), channels, next_frame);
        if (!writer_->Write(block.samples.data(), static_cast<size_t>(frames), problem)) {
          if (StopSignal() != 0) return Outcome::kStopped;  // a write cut short by the stop
          return Outcome::kFailed;
        }
        next_frame += frames;
        frames_ += frames;
      }
      ended = frames <= 0 || next_frame >= stop_frame;
      if (Live() && !device_started_ &&
          (writer_->PendingFrames() >= static_cast<long long>(kAheadSeconds * rate_) ||
           (ended && turn.last)))
        StartDevice();
      ShowStatus(false);
      continue;
    }
    if (ended && !queued) {
      // A file of no audio would pass for the song: nothing to play is no song, and nothing
      // is written of it.
      const bool cut = limits_.seconds >= 0 && rate > 0 && stop_frame <= FramesIn(start, rate);
      *problem = track.record.Path() + ": AdPlug played nothing" +
                 (cut ? " within the seconds asked for (less than one sample)"
                      : ": the song ends before its first sample");
      return Outcome::kSilent;
    }
    // Through the device, the last song's end is waited for here, where keys still act on it.
    if (ended && (!Live() || !turn.last || writer_->PendingFrames() == 0)) return Outcome::kEnded;
    commands = WaitForKeys(kWaitMilliseconds);
    ShowStatus(false);
  }
}

bool SongPlayer::FinishFile(std::string* problem) {
  if (!writer_ || !own_file_) return true;
  status_.Finish();
  const bool finished = writer_->Finish(problem);
  writer_.reset();
  file_seconds_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - song_start_).count();
  heard_.clear();
  return finished;
}

void SongPlayer::StartDevice() {
  device_started_ = true;
  writer_->Pause(paused_);
}

SongPlayer::Outcome SongPlayer::Finish(std::string* problem) {
  if (!writer_ || own_file_) return Outcome::kEnded;
  paused_ = false;
  StartDevice();
  // The device's last second, with the keys that still mean something: stop, or skip it.
  while (Live() && writer_->PendingFrames() > 0) {
    if (StopSignal() != 0) return Outcome::kStopped;
    for (KeyCommand command : WaitForKeys(kWaitMilliseconds)) {
      if (command == KeyCommand::kQuit || command == KeyCommand::kNext) {
        DropPending();
        return Outcome::kQuit;
      }
    }
    ShowStatus(false);
  }
  status_.Finish();
  if (!writer_->Finish(problem)) return StopSignal() != 0 ? Outcome::kStopped : Outcome::kFailed;
  writer_.reset();
  return Outcome::kEnded;
}

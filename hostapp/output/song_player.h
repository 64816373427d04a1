// Songs played one after another into one output, block by block: the decode loop of every
// play. Through the sound device it keeps a short queue ahead of what is heard, reads the
// terminal's keys while it waits, and shows the song that is heard on the status line; into
// files and standard output it writes as fast as the decoder goes.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hostapp/host_objects/key_commands.h"
#include "hostapp/host_objects/terminal.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/output/audio_output.h"
#include "hostapp/output/playback.h"
#include "hostapp/output/progress_bar.h"

// What the status line shows of a song playing.
struct PlayStatus {
  double position = 0;  // seconds into the song
  double end = 0;       // where this run stops in it
  size_t place = 0;     // its place in the queue, from 1
  size_t count = 0;     // the songs in the queue
  std::string title;
  std::string artist;
  bool paused = false;
  double speed = 0;  // as a multiple of real time, when written faster than played
};

// "1:02.9 / 1:10.0  [2/5]  Title by Artist": the position and the end, the place in the
// queue (of two songs and more), then what is known of the song; the line cuts it to the
// terminal's width.
std::string PlayStatusText(const PlayStatus& status);

// The tags of a file written of `record`'s song.
AudioTags TrackTags(const TrackRecord& record);

// One song to play: the open track and how it is shown.
struct SongTurn {
  OpenedTrack* track = nullptr;
  std::string header;  // the lines that announce it, when it is heard (empty: none)
  size_t place = 1, count = 1;
  std::string output;  // the file it is written to, for a file output; else empty
  AudioTags tags;      // for that file
  bool last = true;    // no song follows it: its end is waited for through the device
  double start = -1;   // where it starts, when not where the limits start every song
};

class SongPlayer {
 public:
  // `output` as OpenAudioWriter takes it for the songs that share one writer (empty: the
  // sound device, "-": standard output); ignored for songs with an output of their own.
  // `limits` hold for every song.
  // `keys`: read the terminal's keys while playing through the device. `status`: draw the
  // status line (when stderr is a terminal).
  SongPlayer(const PlaybackLimits& limits, std::string output, bool keys, bool status);
  ~SongPlayer();

  enum class Outcome {
    kEnded,     // played to its end (or its limit)
    kNext,      // a key asked for the next song, or a seek went past the end
    kPrevious,  // a key asked for the song before
    kQuit,      // a key asked to stop
    kStopped,   // a stop signal
    kFailed,    // the decoder or the output failed: `problem` says how
    kSilent,    // AdPlug played nothing of it: `problem` says so, and nothing was written
    kReopen,    // a seek the decoder can no longer make, having reported its end: open the
                // song again and play it from RestartAt()
  };
  Outcome Play(const SongTurn& turn, std::string* problem);

  // For a song with a file of its own, after kEnded: completes the file and puts it in place.
  bool FinishFile(std::string* problem);
  // Completes the shared output (the device: once everything is heard, keys still read).
  Outcome Finish(std::string* problem);

  // Audio played or written so far, in all; the last song's rate; the wall time of the last
  // song written to a file, from its open to its completion.
  long long Frames() const { return frames_; }
  int SampleRate() const { return rate_; }
  double FileSeconds() const { return file_seconds_; }
  double RestartAt() const { return restart_at_; }

 private:
  struct Heard;  // a song queued on the device, from its first frame there

  bool Live() const { return writer_ && writer_->PlaysLive(); }
  // Lets the device play what it holds (unless paused). It starts only once its queue is
  // full, or the last song has been decoded to its end: a busy machine then has the whole
  // queue to ride out a slow block, from the first one on.
  void StartDevice();
  long long HeardFrames() const;
  void DropPending();
  void ShowStatus(bool force);
  // Waits up to `milliseconds` for keys (or sleeps) and takes what they ask for.
  std::vector<KeyCommand> WaitForKeys(int milliseconds);

  const PlaybackLimits limits_;
  const std::string output_;
  std::unique_ptr<TerminalKeys> keys_;
  KeyDecoder key_decoder_;
  ProgressBar status_;
  std::unique_ptr<AudioWriter> writer_;
  bool own_file_ = false;  // `writer_` is the current song's own file
  int rate_ = 0;
  int channels_ = 0;
  long long frames_ = 0;  // written to the shared writer (less what was dropped), or to files
  bool paused_ = false;
  bool device_started_ = false;
  std::deque<Heard> heard_;  // the songs queued on the device, the one heard first
  std::chrono::steady_clock::time_point song_start_;
  double file_seconds_ = 0;
  double restart_at_ = 0;
};

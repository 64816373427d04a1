/*
 * Decodes an opened track block by block into an audio writer until the decoder ends, the frame
 * limit is reached or a signal arrives. The writer is opened on the first block, whose rate and
 * channel count it needs. The signal handler and the decode loop share one flag, which the loop
 * tests between blocks, so a block that has begun is still written.
 */
#include "hostapp/playback.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "hostapp/audio_output.h"

namespace {

// A signal handler may safely store to a volatile sig_atomic_t, so the handler does just that and
// leaves the stopping to the loop.
volatile sig_atomic_t interrupt_seen = 0;

void NoteInterrupt(int) { interrupt_seen = 1; }

// Catches SIGINT and SIGTERM while it lives, so that a decode can stop cleanly.
class InterruptWatch {
 public:
  InterruptWatch() {
    // Cleared before the handlers go in, so that a signal from an earlier playback doesn't stop
    // this one. The flag is global, so two watches must not overlap.
    interrupt_seen = 0;
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
  }
  ~InterruptWatch() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  bool Seen() const { return interrupt_seen != 0; }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

long long FramesIn(double seconds, int rate) {
  // A negative time counts as 0; 1.5 seconds at 44100 Hz give 66150 frames.
  return std::llround(std::max(0.0, seconds) * rate);
}

}  // namespace

bool PlayIntoOutput(OpenedTrack* track, const PlaybackLimits& limits, const std::string& output,
                    ProgressBar* progress, PlaybackResult* result, std::string* problem) {
  InterruptWatch interrupt;
  auto start = std::chrono::steady_clock::now();
  DecoderService* decoder = track->decoder.get();
  const double length = track->record.Length();
  if (limits.from > 0) decoder->Seek(limits.from);

  std::unique_ptr<AudioWriter> writer;
  AudioBlock block;
  // The frames to write at most, known from the sample rate: the track info tells it before
  // the first block, the blocks themselves after.
  long long limit = std::numeric_limits<long long>::max();
  int rate = 0;
  auto set_rate = [&](int new_rate) {
    rate = new_rate;
    // The smaller bound wins. With a length of 180 seconds, a start at 60 and 20 seconds asked
    // for, 44100 Hz gives min(5292000, 882000) = 882000 frames. A negative limits.seconds leaves
    // the length as the sole bound.
    limit = FramesIn(length - limits.from, rate);
    if (limits.seconds >= 0) limit = std::min(limit, FramesIn(limits.seconds, rate));
  };
  int info_rate = std::atoi(FieldValue(track->record.Info(), "samplerate").c_str());
  if (info_rate > 0) set_rate(info_rate);
  while (result->frames < limit && !interrupt.Seen()) {
    int32_t status = decoder->RunBlock(&block);
    if (status == 0) break;
    if (status < 0) {
      *problem = "the decoder has no song loaded";
      return false;
    }
    if (block.bits_per_sample != 16 || block.channels == 0 || block.sample_rate == 0) {
      *problem = "the decoder gave audio in a form other than 16-bit PCM";
      return false;
    }
    if (static_cast<int>(block.sample_rate) != rate) set_rate(static_cast<int>(block.sample_rate));
    if (!writer) {
      writer = OpenAudioWriter(output, rate, static_cast<int>(block.channels), problem);
      if (!writer) return false;
    }
    // The last block is cut to the frames still allowed, so the output ends exactly at the limit
    // and not at a block boundary.
    long long frames = std::min<long long>(static_cast<long long>(block.Frames()),
                                           limit - result->frames);
    if (!writer->Write(block.samples.data(), static_cast<size_t>(frames), problem)) return false;
    result->frames += frames;
    double produced = static_cast<double>(result->frames) / rate;
    progress->ShowPlayback(limits.from + produced, length, produced);
  }
  progress->Finish();
  result->wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Returns without calling Finish, so the writer is destroyed with its output incomplete.
  if (interrupt.Seen()) {
    result->interrupted = true;
    return false;
  }
  if (!writer) {  // nothing to write: an empty file still says what the track is
    writer = OpenAudioWriter(output, rate > 0 ? rate : 48000, 2, problem);
    if (!writer) return false;
  }
  result->sample_rate = rate;
  return writer->Finish(problem);
}

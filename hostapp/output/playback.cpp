/*
 * Plays one song from its decoder into a writer: it seeks, then pulls blocks, cuts them at the
 * frame limit, fades them, writes them and reports progress. The count in `result` drives the
 * limit, the fade position and the times shown, so it must be zero on entry. The writer is
 * finished only after a run that was not stopped and wrote at least one frame; the other ways out
 * destroy it unfinished.
 */
#include "hostapp/output/playback.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "hostapp/output/audio_output.h"
#include "hostapp/output/fade_out.h"
#include "hostapp/host_objects/stop_signals.h"

namespace {

AudioTags TagsOf(const TrackRecord& record) {
  AudioTags tags;
  tags.title = FieldValue(record.Meta(), "title");
  tags.artist = FieldValue(record.Meta(), "artist");
  tags.comment = FieldValue(record.Meta(), "description");
  tags.track_number = FieldValue(record.Meta(), "tracknumber");
  return tags;
}

// Negative times count as zero, so a start beyond the song's end leaves no frames to write.
long long FramesIn(double seconds, int rate) {
  return std::llround(std::max(0.0, seconds) * rate);
}

}  // namespace

bool PlayIntoOutput(OpenedTrack* track, const PlaybackLimits& limits, const std::string& output,
                    ProgressBar* progress, PlaybackResult* result, std::string* problem) {
  StopSignalWatch stop;
  auto start = std::chrono::steady_clock::now();
  DecoderService* decoder = track->decoder.get();
  const double length = track->record.Length();
  if (limits.from > 0) decoder->Seek(limits.from);

  const AudioTags tags = TagsOf(track->record);
  std::unique_ptr<AudioWriter> writer;
  AudioBlock block;
  // The frames to write at most, known from the sample rate: the track info tells it before
  // the first block, the blocks themselves after.
  long long limit = std::numeric_limits<long long>::max();
  int rate = 0;
  // The limit is what remains of the song after the seek, or less if asked. At 44100 Hz, a 180 s
  // song played from 30 s has 6615000 frames; a limit of 10 s lowers that to 441000.
  auto set_rate = [&](int new_rate) {
    rate = new_rate;
    limit = FramesIn(length - limits.from, rate);
    if (limits.seconds >= 0) limit = std::min(limit, FramesIn(limits.seconds, rate));
  };
  // Text that is no number gives 0, and the limit then stays open until the first block tells the
  // rate.
  int info_rate = std::atoi(FieldValue(track->record.Info(), "samplerate").c_str());
  if (info_rate > 0) set_rate(info_rate);
  while (result->frames < limit && StopSignal() == 0) {
    int32_t status = decoder->RunBlock(&block);
    if (status == 0) break;
    if (status < 0) {
      *problem = "the decoder has no song loaded";
      return false;
    }
    // Must come before the block is used: the fade and the writer take 16-bit samples, and the
    // rate is a divisor below.
    if (block.bits_per_sample != 16 || block.channels == 0 || block.sample_rate == 0) {
      *problem = "the decoder gave audio in a form other than 16-bit PCM";
      return false;
    }
    if (static_cast<int>(block.sample_rate) != rate) set_rate(static_cast<int>(block.sample_rate));
    // Opened only now because the channel count comes with the first block. A song that gives no
    // block therefore creates no output.
    if (!writer) {
      writer = OpenAudioWriter(output, rate, static_cast<int>(block.channels), tags, problem);
      if (!writer) {
        result->stop_signal = StopSignal();  // a header cut short by the stop request
        return false;
      }
    }
    // The last block is cut, so the output ends exactly at the limit.
    long long frames = std::min<long long>(static_cast<long long>(block.Frames()),
                                           limit - result->frames);
    // The fade ends at the limit and changes the block in place, so it must run before the write.
    FadeOut(limit, FramesIn(limits.fade, rate))
        .Apply(block.samples.data(), static_cast<size_t>(frames), static_cast<int>(block.channels),
               result->frames);
    if (!writer->Write(block.samples.data(), static_cast<size_t>(frames), problem)) {
      result->stop_signal = StopSignal();  // a write cut short by the stop request
      return false;
    }
    result->frames += frames;
    double produced = static_cast<double>(result->frames) / rate;
    // Sound still queued in the device has not been heard: with 88200 frames written and 22050
    // pending at 44100 Hz, 2.0 s are produced and 1.5 s heard.
    double heard = static_cast<double>(result->frames - writer->PendingFrames()) / rate;
    progress->ShowPlayback(limits.from + heard, length, produced);
  }
  progress->Finish();
  result->wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Tested before the empty case, so a stop ahead of the first block is not reported as a song
  // without sound. `problem` is not set here; stop_signal tells the caller why.
  if (StopSignal() != 0) {
    result->stop_signal = StopSignal();
    return false;
  }
  if (result->frames == 0) {
    // A file of no audio would pass for the song: nothing to write is a failure, and the
    // writer (if one was opened) leaves nothing behind.
    const bool cut = limits.seconds >= 0 && rate > 0 && FramesIn(limits.seconds, rate) == 0;
    *problem = track->record.Path() + ": AdPlug played nothing" +
               (cut ? " within the seconds asked for (less than one sample)"
                    : ": the song ends before its first sample");
    return false;
  }
  result->sample_rate = rate;
  return writer->Finish(problem);
}

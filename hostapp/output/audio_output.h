// Where decoded audio goes: a WAV or FLAC file, WAV on standard output, or the sound device.
// Files are written as a FileReplacement writes (local_files.h): a new file put in place when
// complete, so a failed or interrupted decode leaves what was there before. The writers are
// the host program's (the Linux host writes through libsndfile and plays through SDL2; the
// Windows test host writes WAV files of its own and has no device).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/services.h"

// The host's audio chunk: a copy of the block the decoder handed over.
class AudioBlock final : public AudioChunk {
 public:
  void Fill(const void* buffer, uint32_t byte_count, uint32_t sample_rate, uint32_t channels,
            uint32_t bits_per_sample) override;

  std::vector<int16_t> samples;  // interleaved
  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  uint32_t bits_per_sample = 0;
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

enum class AudioFormat { kWav, kFlac };

// What a file says about its song: FLAC's Vorbis comments (TITLE, ARTIST, COMMENT,
// TRACKNUMBER), WAV's LIST INFO chunk. Empty texts are left out.
struct AudioTags {
  std::string title;
  std::string artist;
  std::string comment;
  std::string track_number;
};

// The format that `target` asks for by its ending (".wav", ".flac", any case), "-" being WAV
// on standard output. False for any other target.
bool AudioFormatOf(const std::string& target, AudioFormat* format);

class AudioWriter {
 public:
  virtual ~AudioWriter() = default;
  // Appends `frames` frames of interleaved 16-bit samples. The sound device queues them and
  // answers at once: its caller keeps the queue short (PendingFrames).
  virtual bool Write(const int16_t* samples, size_t frames, std::string* problem) = 0;
  // Completes the output (for a file: closes it and puts it in place; for the device: waits
  // until everything is played).
  virtual bool Finish(std::string* problem) = 0;
  // Frames written but not yet played (the sound device's queue); 0 for files.
  virtual long long PendingFrames() const { return 0; }
  // Whether it plays in real time (the sound device), so that keys and pauses mean something.
  virtual bool PlaysLive() const { return false; }
  // The sound device stops playing, or goes on; the queue stays.
  virtual void Pause(bool) {}
  // The sound device drops what it has not played yet (a seek, a skip, a stop).
  virtual void DropPending() {}
};

// Whether the sound system's own messages (SDL's, ALSA's) reach stderr: only when asked for
// (-v), since a missing device is told in one line of our own. Each host program provides it.
void ShowSoundSystemMessages(bool shown);

// Opens `target` (empty: the sound device) for 16-bit audio at `sample_rate` with `channels`,
// tagged with `tags` (a WAV stream on a pipe carries none); null, with `problem` set, when it
// cannot. A writer destroyed before Finish removes its partial file. Provided by each host
// program.
std::unique_ptr<AudioWriter> OpenAudioWriter(const std::string& target, int sample_rate,
                                             int channels, const AudioTags& tags,
                                             std::string* problem);

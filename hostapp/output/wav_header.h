// The canonical 44-byte header of 16-bit PCM WAV, written by both hosts' WAV writers, and WAV
// as a stream on standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostapp/output/audio_output.h"

constexpr size_t kWavHeaderBytes = 44;
// A stream cannot be rewound to fill in the sizes: players (aplay among them) read this as
// "until the end of the stream".
constexpr uint32_t kWavUnknownSize = 0x7FFFFFFF;

// `data_bytes` of samples, or kWavUnknownSize.
void WavHeader(unsigned char (&header)[kWavHeaderBytes], int rate, int channels,
               uint32_t data_bytes);

// WAV as a stream, for a standard output that is not rewound to fill in the sizes (a pipe):
// the header with them unknown, then the samples as they come. Each host program writes the
// bytes to its standard output.
class WavStreamWriter : public AudioWriter {
 public:
  bool Open(int rate, int channels, std::string* problem);
  bool Write(const int16_t* samples, size_t frames, std::string* problem) override;
  bool Finish(std::string*) override { return true; }

 protected:
  // Writes `count` bytes whole; false, with `problem` set, when they cannot be.
  virtual bool WriteBytes(const void* bytes, size_t count, std::string* problem) = 0;

 private:
  size_t frame_bytes_ = 4;
};

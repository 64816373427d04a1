/*
 * Builds a 44-byte header for 16-bit PCM and sends WAV as a stream through WriteBytes, which a
 * derived class supplies. Open has to come before Write: it sends the header ahead of the samples
 * and stores the frame size by which Write turns frames into bytes.
 */
#include "hostapp/output/wav_header.h"

#include <cstring>

namespace {

void PutLe(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

void WavHeader(unsigned char (&header)[kWavHeaderBytes], int rate, int channels,
               uint32_t data_bytes) {
  const uint32_t block_align = static_cast<uint32_t>(channels) * 2;
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the header, hence 44 - 8 = 36: 1000 data bytes
  // give 1036. The unknown size goes in unchanged, since adding 36 would spoil the marker.
  PutLe(header + 4, data_bytes == kWavUnknownSize ? kWavUnknownSize : 36 + data_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);
  PutLe(header + 22, static_cast<uint32_t>(channels), 2);
  PutLe(header + 24, static_cast<uint32_t>(rate), 4);
  PutLe(header + 28, static_cast<uint32_t>(rate) * block_align, 4);
  PutLe(header + 32, block_align, 2);
  PutLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, data_bytes, 4);
}

bool WavStreamWriter::Open(int rate, int channels, std::string* problem) {
  frame_bytes_ = static_cast<size_t>(channels) * sizeof(int16_t);
  unsigned char header[kWavHeaderBytes];
  WavHeader(header, rate, channels, kWavUnknownSize);
  return WriteBytes(header, sizeof header, problem);
}

bool WavStreamWriter::Write(const int16_t* samples, size_t frames, std::string* problem) {
  // The samples are written little-endian, as WAV wants, on these little-endian machines.
  return WriteBytes(samples, frames * frame_bytes_, problem);
}

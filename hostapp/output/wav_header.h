// The canonical 44-byte header of 16-bit PCM WAV, written by both hosts' WAV writers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kWavHeaderBytes = 44;
// A stream cannot be rewound to fill in the sizes: players (aplay among them) read this as
// "until the end of the stream".
constexpr uint32_t kWavUnknownSize = 0x7FFFFFFF;

// `data_bytes` of samples, or kWavUnknownSize.
void WavHeader(unsigned char (&header)[kWavHeaderBytes], int rate, int channels,
               uint32_t data_bytes);

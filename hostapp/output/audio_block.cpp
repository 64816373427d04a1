/*
 * Copies decoded audio into a block that owns its samples, and picks a file format from a target's
 * ending, whatever its case.
 */
#include <cstring>

#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/output/audio_output.h"

namespace {

bool EndsWithNoCase(const std::string& text, const char* ending) {
  const size_t n = std::strlen(ending);
  // Only `text` is lowered, so `ending` must be given in lower case. A text that is nothing but
  // the ending is refused: ".wav" alone names no format.
  if (text.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (AsciiLower(text[text.size() - n + i]) != ending[i]) return false;
  }
  return true;
}

}  // namespace

void AudioBlock::Fill(const void* buffer, uint32_t byte_count, uint32_t rate, uint32_t channel_count,
                      uint32_t bits) {
  sample_rate = rate;
  channels = channel_count;
  bits_per_sample = bits;
  // Counts whole 16-bit samples, so an odd last byte is dropped.
  samples.resize(byte_count / sizeof(int16_t));
  if (byte_count) std::memcpy(samples.data(), buffer, samples.size() * sizeof(int16_t));
}

bool AudioFormatOf(const std::string& target, AudioFormat* format) {
  if (target == "-" || EndsWithNoCase(target, ".wav")) {
    *format = AudioFormat::kWav;
    return true;
  }
  if (EndsWithNoCase(target, ".flac")) {
    *format = AudioFormat::kFlac;
    return true;
  }
  return false;
}

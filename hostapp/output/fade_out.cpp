/*
 * Scales PCM samples in place along a straight line to silence, block by block, with frames
 * numbered from the start of the output.
 */
#include "hostapp/output/fade_out.h"

#include <algorithm>
#include <cmath>

void FadeOut::Apply(int16_t* samples, size_t frames, int channels, long long first) const {
  if (length_ <= 0) return;
  // Clips the fade to this block: with an end of 1000 and a length of 100, a block holding frames
  // 850 to 949 is scaled from 900 on.
  const long long start = std::max(first, end_ - length_);
  const long long stop = std::min(first + static_cast<long long>(frames), end_);
  for (long long frame = start; frame < stop; ++frame) {
    const double gain = static_cast<double>(end_ - frame) / static_cast<double>(length_);
    int16_t* at = samples + (frame - first) * channels;
    for (int c = 0; c < channels; ++c) at[c] = static_cast<int16_t>(std::lround(at[c] * gain));
  }
}

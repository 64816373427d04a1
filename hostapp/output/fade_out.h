// A linear fade to silence over the last frames of what is written, done on the PCM.
#pragma once

#include <cstddef>
#include <cstdint>

class FadeOut {
 public:
  // Fades the `length` frames that end at frame `end` (counted from the first frame
  // written); a length of 0 fades nothing.
  FadeOut(long long end, long long length) : end_(end), length_(length) {}

  // Scales `frames` interleaved frames of `channels` samples, the first of which is frame
  // `first`. Frame f of the fade keeps (end - f) / length of its level: the first faded
  // frame whole, the last one 1/length of it.
  void Apply(int16_t* samples, size_t frames, int channels, long long first) const;

 private:
  long long end_;
  long long length_;
};

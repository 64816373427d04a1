// What a play decodes of each song.
#pragma once

struct PlaybackLimits {
  double from = 0;      // seconds sought before the first block
  double seconds = -1;  // at most this much audio; negative for no limit
  double fade = 0;      // seconds faded to silence at the end of what is written
};

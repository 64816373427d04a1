// Decoding an opened track into an audio output, block by block.
#pragma once

#include <string>

#include "hostapp/output/progress_bar.h"
#include "hostapp/host_objects/track_opening.h"

struct PlaybackLimits {
  double from = 0;      // seconds sought before the first block
  double seconds = -1;  // at most this much audio; negative for no limit
  double fade = 0;      // seconds faded to silence at the end of what is written
};

struct PlaybackResult {
  long long frames = 0;
  int sample_rate = 0;
  double wall_seconds = 0;
  int stop_signal = 0;  // SIGINT, SIGTERM or SIGHUP that stopped it; nothing was kept
};

// Seeks to `limits.from`, then writes whole blocks to `output` until the decoder reports the
// end, the track's length is reached, or `limits.seconds` have been written; only the
// length or the seconds cut the last block. The last `limits.fade` seconds before that end
// are faded out. False, with `problem` set, when the output cannot be written, the decoder
// fails or no audio at all comes of it; a file output is then left as it was.
bool PlayIntoOutput(OpenedTrack* track, const PlaybackLimits& limits, const std::string& output,
                    ProgressBar* progress, PlaybackResult* result, std::string* problem);

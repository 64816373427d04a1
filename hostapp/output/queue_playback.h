// Playing a queue of songs. Through the sound device the songs follow each other without a
// gap, through one writer for the whole queue while the sample rate stays; the keys typed
// at the terminal pause, seek and move between songs, and the status line shows the song
// that is heard. WAV on standard output is one stream for the whole queue; a file output is
// one file per song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/output/output_names.h"
#include "hostapp/output/playback.h"

struct QueueSong {
  TrackPath path;
  int32_t number = 0;         // the entry to open
  bool number_known = false;  // already known to be an entry of the file (else one past 1 is
                              // looked for among the enumerator's)
};

struct QueueOptions {
  PlaybackLimits limits;             // for every song
  std::string from_text, fade_text;  // --from and --fade as typed, for messages
  OutputKind output_kind = OutputKind::kDevice;
  std::string output;  // the file (kOneFile) or the pattern (kPerSong)
  bool shuffle = false;
  bool loop = false;    // the queue starts over after its last song
  bool repeat = false;  // a song that ends starts over, until a key moves on
  bool quiet = false;   // no song headers and no status line
  uint32_t seed = 0;    // of the shuffle
};

struct QueueResult {
  size_t played = 0;     // songs played or written, whole or in part
  size_t failed = 0;     // songs that could not be opened, or that the limits do not fit
  std::string unfit;     // for a queue of one song: why the limits do not fit it
  long long frames = 0;  // audio played or written, in all
  int sample_rate = 0;   // of the last song
  double wall_seconds = 0;
  int stop_signal = 0;     // the stop signal that ended it
  std::string unfinished;  // the file being written when it was stopped, not kept
  std::string problem;     // the output failed, and nothing more was played
};

// Plays `songs` as `options` ask. Each song is opened with a decoder instance of its own
// when its turn comes, and released before the next is opened; one that cannot be opened
// is reported and passed over.
QueueResult PlayQueue(const ComponentModule& component, const std::vector<QueueSong>& songs,
                      const QueueOptions& options);

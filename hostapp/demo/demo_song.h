// The built-in demo song that the opalsong host plays when it is given no file: our own
// composition, generated at build time by make_demo_song and embedded in opalsong_demo.
#pragma once

#include <cstddef>

struct DemoSongData {
  const char* name;            // file name with its extension, "opalsong-demo.dro"
  const unsigned char* bytes;  // the whole file; static, never freed
  size_t size;                 // byte count of `bytes`
};

// The embedded song. Cheap: it only points at constant data.
DemoSongData DemoSong();

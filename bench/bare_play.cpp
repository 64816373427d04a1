// The bare decoding loop as a program that writes a WAV file, for bench/compare.sh to set
// beside `opalsong play SONG -o OUT.wav`: AdPlug's player ticked into AdPlug's emulator
// (BareDecoder), each block written through libsndfile as the host writes it, until a tick
// reports the end (or ten minutes of sound, as AdPlug allows a song that never ends). No
// component, no track information, no tags.
//
//   opalsong_bare_play SONG CORE RATE OUT.wav    (CORE 0 the MAME core, 1 the second core)
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bare_decoder.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: opalsong_bare_play SONG CORE RATE OUT.wav\n");
    return 2;
  }
  const int core = std::atoi(argv[2]);
  const int rate = std::atoi(argv[3]);
  static BareDecoder decoder;  // its block buffer is large for a stack
  if (!decoder.Open(argv[1], core, rate)) {
    std::fprintf(stderr, "%s: not loaded\n", argv[1]);
    return 1;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(argv[4], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", argv[4], sf_strerror(nullptr));
    return 1;
  }
  const long long limit = 600LL * rate;
  long long frames = 0;
  while (frames < limit && decoder.Block()) {
    sf_writef_short(file, decoder.Samples(), kBareFramesPerBlock);
    frames += kBareFramesPerBlock;
  }
  return sf_close(file) == 0 ? 0 : 1;
}

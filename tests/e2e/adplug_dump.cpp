// What AdPlug answers for a song, as text: the player's type and texts, its instruments, and
// for every subsong its length and a digest of its first seconds on the MAME core. Built
// twice, against our AdPlug and against Debian's unpatched library, so that a test can show
// that songs of players the component does not claim (no test of the component reaches them)
// read and sound alike through both.
//
//   opalsong_adplug_dump SONG
#include <adplug/adplug.h>
#include <adplug/emuopl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 20;  // of each subsong

// FNV-1a over the samples' bytes.
struct Digest {
  uint64_t value = 14695981039346656037ull;
  void Add(const short* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t sample = static_cast<uint16_t>(samples[i]);
      for (uint8_t byte : {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)}) {
        value = (value ^ byte) * 1099511628211ull;
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: opalsong_adplug_dump SONG\n");
    return 2;
  }
  CEmuopl opl(kRate, true, false);
  CPlayer* player = CAdPlug::factory(argv[1], &opl);
  if (!player) {
    std::printf("refused\n");
    return 0;
  }
  std::printf("type: %s\ntitle: %s\nauthor: %s\ndesc: %s\n", player->gettype().c_str(),
              player->gettitle().c_str(), player->getauthor().c_str(),
              player->getdesc().c_str());
  const unsigned int instruments = player->getinstruments();
  std::printf("instruments: %u\n", instruments);
  for (unsigned int i = 0; i < instruments; ++i) {
    std::printf("instrument %u: %s\n", i, player->getinstrument(i).c_str());
  }
  const unsigned int subsongs = player->getsubsongs();
  std::printf("subsongs: %u\n", subsongs);
  static short buffer[kRate];
  for (unsigned int subsong = 0; subsong < subsongs; ++subsong) {
    const unsigned long length = player->songlength(static_cast<int>(subsong));
    opl.init();
    player->rewind(static_cast<int>(subsong));
    Digest digest;
    size_t frames = 0, ticks = 0;
    double due = 0;  // frames owed to the ticks so far
    bool playing = true;
    while (playing && frames < size_t{kSeconds} * kRate) {
      playing = player->update();
      ++ticks;
      due += kRate / player->getrefresh();
      while (frames < static_cast<size_t>(due)) {
        const size_t now = std::min(static_cast<size_t>(due) - frames, size_t{kRate});
        opl.update(buffer, static_cast<int>(now));
        digest.Add(buffer, now);
        frames += now;
      }
    }
    std::printf("subsong %u: length %lu ms, %zu ticks, %zu frames, digest %016llx\n", subsong,
                length, ticks, frames, static_cast<unsigned long long>(digest.value));
  }
  delete player;
  return 0;
}

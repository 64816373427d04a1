// Checks the generated demo song with AdPlug itself: it loads as the type its extension
// names, carries its title and author, ends by itself, is embedded byte for byte, and each
// of its voices sounds in its own register.
#include "hostapp/demo/demo_song.h"

#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kMaxSeconds = 600;  // AdPlug's own cap on a song's length

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Forwards to an emulator but holds the keys of all but the chosen voices up, so that those
// voices can be heard alone.
class SoloOpl : public Copl {
 public:
  SoloOpl(Copl& out, unsigned channel_mask, int rhythm_keys)
      : out_(out), channel_mask_(channel_mask), rhythm_keys_(rhythm_keys) {}

  void write(int reg, int val) override {
    if (reg >= 0xB0 && reg <= 0xB8 && !(channel_mask_ >> (reg - 0xB0) & 1)) val &= ~0x20;
    if (reg == 0xBD) val &= ~0x1F | rhythm_keys_;
    out_.write(reg, val);
  }
  void init() override { out_.init(); }
  void update(short* buf, int samples) override { out_.update(buf, samples); }

 private:
  Copl& out_;
  unsigned channel_mask_;  // bit n: channel n may key on
  int rhythm_keys_;        // the 0xBD drum keys that may sound
};

std::unique_ptr<CPlayer> LoadSong(Copl& opl) {
  return std::unique_ptr<CPlayer>(CAdPlug::factory(DEMO_SONG_FILE, &opl));
}

struct Rendering {
  std::vector<short> samples;  // mono
  bool ended = false;          // the player stopped by itself before AdPlug's cap
};

// Plays the song through to its end as a host would: one update, then the frames until
// the next one at the rate the player asks for.
Rendering Render(Copl& opl) {
  Rendering out;
  std::unique_ptr<CPlayer> player = LoadSong(opl);
  if (!player) return out;
  double carry = 0;  // frames owed to the next tick
  while (out.samples.size() < size_t{kMaxSeconds} * kRate) {
    if (!player->update()) {
      out.ended = true;
      break;
    }
    double frames = kRate / player->getrefresh() + carry;
    size_t count = static_cast<size_t>(frames);
    carry = frames - count;
    size_t at = out.samples.size();
    out.samples.resize(at + count);
    opl.update(out.samples.data() + at, static_cast<int>(count));
  }
  return out;
}

Rendering RenderSolo(unsigned channel_mask, int rhythm_keys) {
  CEmuopl emulator(kRate, true, false);
  SoloOpl solo(emulator, channel_mask, rhythm_keys);
  return Render(solo);
}

double Rms(const std::vector<short>& samples) {
  double sum = 0;
  for (short s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// The share of the level below about 300 Hz: the RMS after two one-pole low-pass filters
// over the plain RMS, both after a DC blocker (feedback FM leaves a small offset).
double LowShare(const std::vector<short>& samples) {
  const double a = 1 - std::exp(-2 * M_PI * 300.0 / kRate);
  double previous = 0, ac = 0, y1 = 0, y2 = 0, all = 0, low = 0;
  for (short s : samples) {
    ac = s - previous + 0.995 * ac;
    previous = s;
    y1 += a * (ac - y1);
    y2 += a * (y1 - y2);
    all += ac * ac;
    low += y2 * y2;
  }
  return all > 0 ? std::sqrt(low / all) : 0;
}

TEST(DemoSong, LoadsAsDosboxRawOplWithTitleAndAuthor) {
  CEmuopl emulator(kRate, true, false);
  std::unique_ptr<CPlayer> player = LoadSong(emulator);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->gettype(), "DOSBox Raw OPL v2.0");
  EXPECT_EQ(player->getsubsongs(), 1u);
  EXPECT_EQ(player->gettitle(), "Opalsong demo");
  EXPECT_EQ(player->getauthor(), "the Opalsong developers");
}

TEST(DemoSong, EndsByItselfAfterTwentyToOneHundredTwentySeconds) {
  CEmuopl emulator(kRate, true, false);
  std::unique_ptr<CPlayer> player = LoadSong(emulator);
  ASSERT_TRUE(player);
  unsigned long length_ms = player->songlength(0);
  EXPECT_GE(length_ms, 20000u);
  EXPECT_LE(length_ms, 120000u);

  Rendering song = Render(emulator);
  EXPECT_TRUE(song.ended);
  EXPECT_NEAR(song.samples.size() * 1000.0 / kRate, length_ms, 1.0);
}

TEST(DemoSong, IsEmbeddedByteForByteUnderItsFileName) {
  DemoSongData demo = DemoSong();
  EXPECT_STREQ(demo.name, "opalsong-demo.dro");
  std::vector<unsigned char> file = ReadFile(DEMO_SONG_FILE);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::vector<unsigned char>(demo.bytes, demo.bytes + demo.size), file);
}

TEST(DemoSong, GeneratorWritesTheSameBytesEveryRun) {
  const char* tmp = getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/opalsong-demo-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string song = folder + "/opalsong-demo.dro";
  const std::string source = folder + "/demo_song_data.cpp";
  const std::string command = std::string(MAKE_DEMO_SONG) + " " + song + " " + source;
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::vector<unsigned char> again = ReadFile(song);
  DemoSongData demo = DemoSong();
  EXPECT_EQ(again, std::vector<unsigned char>(demo.bytes, demo.bytes + demo.size));
  std::remove(song.c_str());
  std::remove(source.c_str());
  rmdir(folder.c_str());
}

TEST(DemoSong, IsLoudEnoughAndNeverClipsOnEitherCore) {
  CEmuopl mame(kRate, true, false);
  CKemuopl ken(kRate, true, false);
  const std::pair<const char*, Copl*> cores[] = {{"CEmuopl", &mame}, {"CKemuopl", &ken}};
  for (const auto& [name, core] : cores) {
    SCOPED_TRACE(name);
    Rendering song = Render(*core);
    ASSERT_FALSE(song.samples.empty());
    EXPECT_GT(Rms(song.samples), 1500.0);  // about -27 dBFS
    int peak = 0;
    for (short s : song.samples) peak = std::max(peak, std::abs(int{s}));
    EXPECT_LT(peak, 30000);  // the cores clamp at 32767
  }
}

struct VoiceCase {
  const char* name;
  unsigned channel_mask;  // melodic channels that may key on
  int rhythm_keys;        // drum keys that may sound
  double min_rms;
  double min_low_share, max_low_share;  // where the voice sits: bass low, melody high
};

const VoiceCase kVoiceCases[] = {
    {"melody", 0x001, 0, 800, 0.0, 0.35},
    {"bass", 0x002, 0, 800, 0.55, 1.0},
    {"chords", 0x01C, 0, 500, 0.0, 1.0},
    {"drums", 0x000, 0x1F, 500, 0.0, 1.0},
};

TEST(DemoSong, EveryVoiceSoundsAloneInItsRegister) {
  for (const VoiceCase& voice : kVoiceCases) {
    SCOPED_TRACE(voice.name);
    Rendering solo = RenderSolo(voice.channel_mask, voice.rhythm_keys);
    EXPECT_GT(Rms(solo.samples), voice.min_rms);
    double low = LowShare(solo.samples);
    EXPECT_GE(low, voice.min_low_share);
    EXPECT_LE(low, voice.max_low_share);
  }
}

TEST(DemoSong, IsSilentWithEveryKeyHeld) {
  // Shows that the solo renderings measure the chosen voices and nothing else.
  EXPECT_EQ(Rms(RenderSolo(0, 0).samples), 0.0);
}

}  // namespace

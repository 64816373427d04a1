// The second core (CKemuopl over AdPlug's adlibemu.c) gives the samples of a 32-bit build on
// this 64-bit one. Each song is played once, and every register write and every rendered
// stretch goes to three copies of the core side by side: the one built into AdPlug here, and
// Debian's unpatched adlibemu.c compiled twice more, once as a 32-bit target compiles it and
// once as this target does. The first two must agree sample for sample; the third must not,
// or the song would not show what the first agreement proves. Besides corpus songs, a song of
// ours holds notes long enough for the cells' phase to pass 2^31, more than a 32-bit long
// holds (tests/data/second-core).
#include <adplug/adplug.h>
#include <adplug/kemuopl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/test_host.h"

extern "C" {
// Debian's adlibemu.c with long 32 bits wide (its long parameters are ints there).
void ilp32_adlibinit(int rate, int speakers, int bytes_per_sample);
void ilp32_adlib0(int reg, int value);
void ilp32_adlibgetsample(void* buffer, int bytes);
// Debian's adlibemu.c as this target compiles it.
void lp64_adlibinit(long rate, long speakers, long bytes_per_sample);
void lp64_adlib0(long reg, long value);
void lp64_adlibgetsample(void* buffer, long bytes);
}

namespace {

constexpr int kRate = 48000;
constexpr size_t kSeconds = 20;

// Hands every write and every stretch of samples to the three cores at once.
class ThreeCores : public Copl {
 public:
  ThreeCores() : built_(kRate, true, true) {
    ilp32_adlibinit(kRate, 2, 2);
    lp64_adlibinit(kRate, 2, 2);
  }
  void write(int reg, int val) override {
    built_.write(reg, val);
    ilp32_adlib0(reg, val);
    lp64_adlib0(reg, val);
  }
  void init() override {
    built_.init();
    ilp32_adlibinit(kRate, 2, 2);
    lp64_adlibinit(kRate, 2, 2);
  }
  void Render(int frames) {
    Append(built, frames, [&](short* at) { built_.update(at, frames); });
    Append(ilp32, frames, [&](short* at) { ilp32_adlibgetsample(at, frames * 4); });
    Append(lp64, frames, [&](short* at) { lp64_adlibgetsample(at, frames * 4); });
  }

  std::vector<short> built, ilp32, lp64;  // interleaved stereo

 private:
  template <typename Fill>
  static void Append(std::vector<short>& samples, int frames, Fill fill) {
    const size_t at = samples.size();
    samples.resize(at + 2 * static_cast<size_t>(frames));
    fill(samples.data() + at);
  }

  CKemuopl built_;
};

// The frame and the two sample values of the first difference, for the failure message.
std::string FirstDifference(const std::vector<short>& a, const std::vector<short>& b) {
  const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at.first == a.end()) return "none";
  const size_t index = static_cast<size_t>(at.first - a.begin());
  return "frame " + std::to_string(index / 2) + ": " + std::to_string(*at.first) + " against " +
         std::to_string(*at.second);
}

// A corpus song's name, or the path of a song of ours.
class SecondCoreTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SecondCoreTest, GivesTheSamplesOfA32BitBuild) {
  std::string path = GetParam();
  if (path.find('/') == std::string::npos) {
    OPALSONG_CORPUS_FILE(corpus_path, path);
    path = corpus_path;
  }
  ThreeCores cores;
  std::unique_ptr<CPlayer> player(CAdPlug::factory(path, &cores));
  ASSERT_TRUE(player) << path;
  // Ticks at the player's own rate, with the fraction of a frame carried over.
  double due = 0;
  while (cores.built.size() < 2 * kRate * kSeconds && player->update()) {
    due += kRate / player->getrefresh();
    const int frames = static_cast<int>(due);
    due -= frames;
    if (frames > 0) cores.Render(frames);
  }
  ASSERT_GT(cores.built.size(), 2u * kRate) << "the song should last more than a second";
  EXPECT_TRUE(cores.built == cores.ilp32)
      << "first difference from the 32-bit build at " << FirstDifference(cores.built, cores.ilp32);
  EXPECT_FALSE(cores.lp64 == cores.ilp32) << "the song does not show the 64-bit fault";
}

std::string CaseName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  name = name.substr(name.rfind('/') + 1);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, SecondCoreTest,
                         ::testing::Values("SMKEREM.HSC", "VIB_VOL3.D00", "HIP_D.ROL", "BEGIN.KSM",
                                           "MARIO.A2M", "ALLOYRUN.RAD"),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Ours, SecondCoreTest,
                         ::testing::Values(OPALSONG_SOURCE_DIR
                                           "/tests/data/second-core/held-notes.raw"),
                         CaseName);

}  // namespace

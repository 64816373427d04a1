// The MAME core's rhythm noise is the core's own: a song in rhythm mode decodes to the same
// samples whatever the process did with the C library's rand() before, so two decodes of it
// can be compared, and every target gives the same noise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/input_ref.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

std::vector<int16_t> FirstBlocks(const std::string& path, int blocks) {
  InputRef decoder = NewInput(48000, 0);
  RecordingTrackInfo info(path, 0);
  std::vector<int16_t> samples;
  if (!decoder->OpenTrack(nullptr, &info, kOpenDecode)) return samples;
  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  for (int i = 0; i < blocks && decoder->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels) == 1; ++i) {
    const auto* block = static_cast<const int16_t*>(buffer);
    samples.insert(samples.end(), block, block + bytes / 2);
  }
  return samples;
}

TEST(RhythmNoiseTest, SongDecodesAlikeWhateverRandDidBefore) {
  OPALSONG_CORPUS_FILE(path, "BEGIN.KSM");  // rhythm mode from its first notes
  InstalledTestHost host;
  ScopedTempDir temp;
  std::srand(1);
  const std::vector<int16_t> first = FirstBlocks(path, 40);
  ASSERT_EQ(first.size(), 40u * 8192 * 2);
  std::srand(12345);
  for (int i = 0; i < 1000; ++i) std::rand();
  EXPECT_TRUE(FirstBlocks(path, 40) == first);
}

}  // namespace

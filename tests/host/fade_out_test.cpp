// The fade at the end of what play writes.
#include <vector>

#include <gtest/gtest.h>

#include "hostapp/output/fade_out.h"

namespace {

// Runs blocks of constant samples through FadeOut and compares them with exact levels. Apply is
// told the position of the block's first frame, so a block can be checked without those before it.
TEST(FadeOut, ScalesOnlyTheLastFramesDownToSilenceAcrossBlocks) {
  struct Case {
    const char* what;
    long long end, length, first;
    std::vector<int16_t> expected;  // one channel, from a level of 1000 everywhere
  };
  const Case cases[] = {
      {"no fade", 8, 0, 0, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}},
      {"the last four frames", 8, 4, 0, {1000, 1000, 1000, 1000, 1000, 750, 500, 250}},
      {"a block that starts inside the fade", 8, 4, 5, {750, 500, 250}},
      {"a block after the end is left alone", 8, 4, 8, {1000, 1000}},
      {"a block before the fade", 16, 4, 0, {1000, 1000, 1000, 1000}},
      {"the whole of what is written", 4, 4, 0, {1000, 750, 500, 250}},
      {"rounded to the nearest level", 3, 3, 0, {1000, 667, 333}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> samples(c.expected.size(), 1000);
    // The gain of a frame is (end - frame) / length, at most 1. With end 8 and length 4, frame 4
    // keeps 1000, frame 5 gets 750 and frame 7, the last, still gets 250.
    FadeOut(c.end, c.length).Apply(samples.data(), samples.size(), 1, c.first);
    EXPECT_EQ(samples, c.expected) << c.what;
  }
}

TEST(FadeOut, GivesEveryChannelOfAFrameTheSameGainAndKeepsTheSign) {
  std::vector<int16_t> samples = {-32768, 32767, 1000, -1000, 400, -400};
  // The count is in frames, so six samples are three frames of two channels. Their gains are 1, 1
  // and 1/2.
  FadeOut(3, 2).Apply(samples.data(), 3, 2, 0);
  EXPECT_EQ(samples, (std::vector<int16_t>{-32768, 32767, 1000, -1000, 200, -200}));
}

}  // namespace

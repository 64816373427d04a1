// The block loop against a recording emulator and a scripted player: ticks land on exact
// output frames, blocks are always whole, and no rate stalls or overflows the counter.
#include "decoder/tick_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/scripted_player.h"

namespace {

// Drives RenderBlock as a decoding instance does after its open.
class Schedule {
 public:
  Schedule(int32_t sample_rate, float refresh) {
    player.refresh = refresh;
    StartTickSchedule(state, sample_rate, refresh);
  }

  // Renders one block; answers the frames of its ticks, counted from the block's start.
  std::vector<uint64_t> Block() {
    const uint64_t start = opl.frames_rendered;
    const size_t ticks_before = player.tick_frames.size();
    RenderBlock(opl, player, state, block);
    EXPECT_EQ(opl.frames_rendered, start + kFramesPerBlock) << "a block is always whole";
    EXPECT_TRUE(HoldsFrames(block, start, kFramesPerBlock)) << "frames rendered in order";
    std::vector<uint64_t> ticks;
    for (size_t i = ticks_before; i < player.tick_frames.size(); ++i) {
      ticks.push_back(player.tick_frames[i] - start);
    }
    return ticks;
  }

  RecordingOpl opl;
  ScriptedPlayer player{&opl};
  BlockState state;
  short block[kSamplesPerBlock];
};

TEST(TickSchedule, SeventyHertzAt48000TicksOnTheExactFrames) {
  Schedule schedule(48000, 70.0f);
  EXPECT_EQ(schedule.state.TickAccumulator, 2808685u);
  EXPECT_EQ(schedule.Block(), (std::vector<uint64_t>{685, 1371, 2057, 2742, 3428, 4114, 4799, 5485,
                                                     6171, 6857, 7542}));
  EXPECT_EQ(schedule.Block(), (std::vector<uint64_t>{36, 722, 1407, 2093, 2779, 3465, 4150, 4836,
                                                     5522, 6207, 6893, 7579}));
}

TEST(TickSchedule, FractionsCarrySoTicksKeepTheExactAverageRate) {
  Schedule schedule(48000, 70.0f);
  for (int i = 0; i < 1000; ++i) schedule.Block();
  // 1000 blocks are 8192000 frames; the n-th tick is due at n * 2808685 / 4096 frames.
  const std::vector<uint64_t>& ticks = schedule.player.tick_frames;
  const uint64_t expected_count = 8192000ull * 4096 / 2808685;
  ASSERT_EQ(ticks.size(), expected_count);
  for (uint64_t n = 1; n <= ticks.size(); ++n) {
    ASSERT_EQ(ticks[n - 1], n * 2808685 / 4096) << "tick " << n;
  }
}

TEST(TickSchedule, FiveHertzLeavesTheFirstBlockWithoutTickAndThenOnePerBlock) {
  Schedule schedule(48000, 5.0f);
  EXPECT_EQ(schedule.Block(), std::vector<uint64_t>{});
  EXPECT_EQ(schedule.opl.update_calls, std::vector<int>{8192}) << "one emulator call";
  for (uint64_t frame : {1408, 2816, 4224, 5632, 7040}) {
    EXPECT_EQ(schedule.Block(), std::vector<uint64_t>{frame});
  }
}

struct BoundaryCase {
  const char* name;
  uint32_t accumulator;  // 20.12, at the start of the block
  std::vector<uint64_t> ticks;
  std::vector<int> update_calls;
  uint32_t after;  // 20.12, at the end of the block
};

class BlockBoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(BlockBoundaryTest, TickAtTheBlockEndRunsInThisCall) {
  const BoundaryCase& c = GetParam();
  Schedule schedule(48000, 70.0f);
  schedule.state.TickAccumulator = c.accumulator;
  EXPECT_EQ(schedule.Block(), c.ticks);
  EXPECT_EQ(schedule.opl.update_calls, c.update_calls);
  EXPECT_EQ(schedule.state.TickAccumulator, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Counters, BlockBoundaryTest,
    ::testing::Values(
        // Exactly 8192 whole frames: the whole block, then the tick, in the same call.
        BoundaryCase{"Exactly8192", 8192u << 12, {8192}, {8192}, 2808685u},
        BoundaryCase{
            "Exactly8192WithFraction", (8192u << 12) + 4095, {8192}, {8192}, 4095u + 2808685u},
        // 8193 whole frames: the fast path, no tick, 1 frame left pending.
        BoundaryCase{"Whole8193", 8193u << 12, {}, {8192}, 1u << 12},
        // A tick on the last frame but one: the frame after it is rendered behind it.
        BoundaryCase{"Whole8191", 8191u << 12, {8191}, {8191, 1}, 2808685u - (1u << 12)}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) { return info.param.name; });

TEST(TickSchedule, RefreshAboveTheSampleRateTicksSeveralTimesOnOneFrame) {
  Schedule schedule(48000, 96000.0f);  // half a frame between ticks
  ASSERT_EQ(schedule.state.TickAccumulator, 2048u);
  const std::vector<uint64_t> ticks = schedule.Block();
  // Tick k is due at k / 2 frames and runs on its whole frame: frame 0 gets one, frames 1
  // to 8192 two each (8192.5 belongs to frame 8192, the block's end).
  ASSERT_EQ(ticks.size(), 2u * 8192 + 1);
  EXPECT_EQ(std::vector<uint64_t>(ticks.begin(), ticks.begin() + 5),
            (std::vector<uint64_t>{0, 1, 1, 2, 2}));
  EXPECT_EQ(ticks.back(), 8192u) << "the tick due at the block's end runs in it";
}

TEST(TickSchedule, TheLastTickOfTheBlockDecidesTheEnd) {
  Schedule ended(48000, 70.0f);
  ended.player.update_script = {true, true, false};
  ended.player.end_after = 4;  // every tick after the third answers false too
  ended.Block();
  EXPECT_TRUE(ended.state.EndReached);

  Schedule recovered(48000, 70.0f);
  recovered.player.update_script = {true, false, true};  // then true for ever
  recovered.Block();
  EXPECT_FALSE(recovered.state.EndReached);
}

struct SlowCase {
  const char* name;
  float refresh;  // asked for after the first tick
  uint64_t gap;   // frames to the second tick
};

class SlowRefreshTest : public ::testing::TestWithParam<SlowCase> {};

// A refresh below 1 Hz still gets its full interval, also beyond what the 32-bit counter
// holds: the pause lasts as long as the player asked, up to ten minutes. No refresh at all
// waits one second.
TEST_P(SlowRefreshTest, NextTickComesWhenThePlayerAskedAndNotInTheSameBlock) {
  Schedule schedule(48000, 70.0f);
  schedule.player.refresh_script = {70.0f, GetParam().refresh, 70.0f};
  const uint64_t blocks = (685 + GetParam().gap + 686) / kFramesPerBlock + 1;
  for (uint64_t block = 0; block < blocks; ++block) schedule.Block();
  ASSERT_GE(schedule.player.tick_frames.size(), 3u);
  EXPECT_EQ(schedule.player.tick_frames[0], 685u);
  EXPECT_EQ(schedule.player.tick_frames[1], 685u + GetParam().gap);
  // The fraction carried from the first tick makes the next gap 686 frames.
  EXPECT_EQ(schedule.player.tick_frames[2], 685u + GetParam().gap + 686u);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SlowRefreshTest,
    ::testing::Values(SlowCase{"HalfHertz", 0.5f, 96000}, SlowCase{"QuarterHertz", 0.25f, 192000},
                      // 32 s: more frames than the counter's 20 bits hold.
                      SlowCase{"BeyondTheCounter", 0.03125f, 1536000},
                      SlowCase{"TinyWaitsTenMinutes", 1e-6f, 600 * 48000},
                      SlowCase{"Zero", 0.0f, 48000}, SlowCase{"Negative", -3.0f, 48000},
                      SlowCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 48000}),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return info.param.name; });

TEST(TickSchedule, SlowRefreshAtALowRateTicksAtTheStartOfTheNextBlock) {
  // At 1000 Hz the two seconds a 0.5 Hz tick asks for are shorter than a block, but no
  // second tick may join the block.
  Schedule schedule(1000, 70.0f);
  schedule.player.refresh_script = {70.0f, 0.5f, 70.0f};
  EXPECT_EQ(schedule.Block(), std::vector<uint64_t>{14});
  EXPECT_EQ(schedule.Block().front(), 0u);
}

struct IntervalCase {
  const char* name;
  float rate_fixed;
  float refresh;
  uint64_t interval;
};

class TickIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(TickIntervalTest, DividesAndTruncatesWithinTheCounter) {
  const IntervalCase& c = GetParam();
  EXPECT_EQ(TickInterval(c.rate_fixed, c.refresh), c.interval);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, TickIntervalTest,
    ::testing::Values(
        IntervalCase{"At48000And70Hz", 196608000.0f, 70.0f, 2808685u},
        IntervalCase{"At48000And18_2Hz", 196608000.0f, 18.2f, 10802636u},
        IntervalCase{"At48000And1000Hz", 196608000.0f, 1000.0f, 196608u},
        IntervalCase{"At44100And50Hz", 180633600.0f, 50.0f, 3612672u},
        // Below 1 Hz the interval is still exact; without a positive rate it is one second.
        IntervalCase{"RefreshHalfHertz", 196608000.0f, 0.5f, 393216000u},
        IntervalCase{"RefreshTiny", 196608000.0f, 1e-6f, 600ull * 196608000},
        IntervalCase{"Refresh0", 196608000.0f, 0.0f, 196608000u},
        IntervalCase{"RefreshNegative", 196608000.0f, -70.0f, 196608000u},
        IntervalCase{"RefreshNaN", 196608000.0f, std::numeric_limits<float>::quiet_NaN(),
                     196608000u},
        // No interval ends on the same frame for ever, and none overflows the counter.
        IntervalCase{"RefreshFarAboveTheRate", 196608000.0f, 1e12f, kShortestTickInterval},
        IntervalCase{"RefreshInfinite", 196608000.0f, std::numeric_limits<float>::infinity(),
                     kShortestTickInterval},
        IntervalCase{"RateZero", 0.0f, 70.0f, kShortestTickInterval},
        IntervalCase{"RateNegative", -196608000.0f, 70.0f, kShortestTickInterval},
        IntervalCase{"RateBeyond32Bits", 8796093022208.0f, 1.0f, 8796093022208ull}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

TEST(TickSchedule, WaitBeyondTheCounterIsHeldWhole) {
  BlockState state;
  state.TickAccumulator = 4095;  // a fraction left by the last tick
  ScheduleTick(uint64_t{UINT32_MAX} + 10, state);
  EXPECT_EQ(state.TickAccumulator, UINT32_MAX);
  EXPECT_EQ(state.TickOverflow, 4095u + 10u);
}

}  // namespace

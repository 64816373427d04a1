// Interleaving of player ticks with emulator output, frame-exactly.
#include "decoder/tick_schedule.h"

#include <adplug/opl.h>
#include <adplug/player.h>

float RateFixedOf(int32_t sample_rate) {
  return static_cast<float>(sample_rate) * static_cast<float>(kFixedOne);
}

uint64_t TickInterval(float rate_fixed, float refresh) {
  // Written so that NaN fails the test too.
  if (!(refresh > 0.0f)) refresh = kFallbackRefresh;
  double interval = static_cast<double>(rate_fixed) / static_cast<double>(refresh);
  const double longest = static_cast<double>(rate_fixed) * kLongestPauseSeconds;
  if (interval > longest) interval = longest;
  // A rate of 0 or below (a "frequency" the page never writes) or a refresh far above the
  // rate would give no interval at all, and the block would tick on one frame forever.
  if (!(interval >= static_cast<double>(kShortestTickInterval))) return kShortestTickInterval;
  return static_cast<uint64_t>(interval);
}

void ScheduleTick(uint64_t interval, BlockState& state) {
  const uint64_t wait = state.TickAccumulator + state.TickOverflow + interval;
  state.TickAccumulator = wait > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(wait);
  state.TickOverflow = wait - state.TickAccumulator;
}

void StartTickSchedule(BlockState& state, int32_t sample_rate, float refresh) {
  state.RateFixed = RateFixedOf(sample_rate);
  ScheduleTick(TickInterval(state.RateFixed, refresh), state);
}

void RenderBlock(Copl& opl, CPlayer& player, BlockState& state, short* block) {
  // A long pause refills the counter from what it could not hold.
  if (state.TickOverflow != 0) ScheduleTick(0, state);

  // No tick falls due in this block: one emulator call.
  if ((state.TickAccumulator >> kFixedShift) > kFramesPerBlock) {
    opl.update(block, static_cast<int>(kFramesPerBlock));
    state.TickAccumulator -= kOneBlockFixed;
    return;
  }

  short* out = block;
  uint32_t frames_left = kFramesPerBlock;
  for (;;) {
    // Never more than the frames left: the loop only goes on while the next tick fits.
    const uint32_t frames = state.TickAccumulator >> kFixedShift;
    if (frames != 0) {
      opl.update(out, static_cast<int>(frames));
      out += frames * kChannels;
      frames_left -= frames;
      state.TickAccumulator &= kFractionMask;
    }

    state.EndReached = !player.update();

    const float refresh = player.getrefresh();
    ScheduleTick(TickInterval(state.RateFixed, refresh), state);
    // A rate below 1 Hz (long pauses of MIDI files and DOSBox captures ask for them)
    // schedules nothing more in this block; its tick still comes when the player asked, or
    // at the start of the next block at the latest.
    if (!(refresh >= kSlowestInBlockRefresh)) break;
    if ((state.TickAccumulator >> kFixedShift) > frames_left) break;
  }

  if (frames_left != 0) {
    opl.update(out, static_cast<int>(frames_left));
    const uint32_t rendered = frames_left << kFixedShift;
    // Only after a slow-refresh tick can the wait be shorter than the frames rendered: the
    // tick then falls due at once.
    state.TickAccumulator = state.TickAccumulator > rendered ? state.TickAccumulator - rendered : 0;
  }
}

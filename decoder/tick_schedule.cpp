// Interleaving of player ticks with emulator output, frame-exactly.
#include "decoder/tick_schedule.h"

#include <adplug/opl.h>
#include <adplug/player.h>

float RateFixedOf(int32_t sample_rate) {
  return static_cast<float>(sample_rate) * static_cast<float>(kFixedOne);
}

uint32_t TickInterval(float rate_fixed, float refresh) {
  // Written so that NaN fails the test too.
  if (!(refresh >= kSlowestRefresh)) refresh = kSlowestRefresh;
  const double interval = static_cast<double>(rate_fixed) / static_cast<double>(refresh);
  // A rate of 0 or below (a "frequency" the page never writes) or a refresh far above the
  // rate would give no interval at all, and the block would tick on one frame forever.
  if (!(interval >= kShortestTickInterval)) return kShortestTickInterval;
  if (interval >= kLongestTickInterval) return kLongestTickInterval;
  return static_cast<uint32_t>(interval);
}

void RenderBlock(Copl& opl, CPlayer& player, float rate_fixed, uint32_t& tick_accumulator,
                 bool& end_reached, short* block) {
  // No tick falls due in this block: one emulator call.
  if ((tick_accumulator >> kFixedShift) > kFramesPerBlock) {
    opl.update(block, static_cast<int>(kFramesPerBlock));
    tick_accumulator -= kOneBlockFixed;
    return;
  }

  short* out = block;
  uint32_t frames_left = kFramesPerBlock;
  for (;;) {
    // Never more than the frames left: the loop only goes on while the next tick fits.
    const uint32_t frames = tick_accumulator >> kFixedShift;
    if (frames != 0) {
      opl.update(out, static_cast<int>(frames));
      out += frames * kChannels;
      frames_left -= frames;
      tick_accumulator &= kFractionMask;
    }

    end_reached = !player.update();

    const float refresh = player.getrefresh();
    if (!(refresh >= kSlowestRefresh)) {
      // A rate below 1 Hz schedules nothing more in this block; the next tick comes one
      // second of output after this one (at the start of the next block at the latest).
      tick_accumulator += TickInterval(rate_fixed, kSlowestRefresh);
      break;
    }
    tick_accumulator += TickInterval(rate_fixed, refresh);
    if ((tick_accumulator >> kFixedShift) > frames_left) break;
  }

  if (frames_left != 0) {
    opl.update(out, static_cast<int>(frames_left));
    const uint32_t rendered = frames_left << kFixedShift;
    // Only after a slow-refresh tick can the counter hold less than the frames rendered:
    // the tick then falls due at once.
    tick_accumulator = tick_accumulator > rendered ? tick_accumulator - rendered : 0;
  }
}

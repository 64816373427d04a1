// The recording OPL and the scripted player.
#include "support/scripted_player.h"

// Renders numbered frames and plays scripted ticks, so a test can tell from the samples and the
// recorded positions exactly where each tick fell. The player reads the OPL's frame counter at
// every tick, and both of its scripts are indexed by the ticks since the last rewind.
void RecordingOpl::write(int, int) { ++register_writes; }

void RecordingOpl::update(short* buf, int samples) {
  update_calls.push_back(samples);
  for (int i = 0; i < samples; ++i) {
    const uint64_t frame = frames_rendered + static_cast<uint64_t>(i);
    // Frame 1 gives left 1 and right -2; the pairs repeat after 65536 frames.
    buf[2 * i] = static_cast<short>(frame & 0xFFFF);
    buf[2 * i + 1] = static_cast<short>(~frame & 0xFFFF);
  }
  if (samples > 0) frames_rendered += static_cast<uint64_t>(samples);
}

bool HoldsFrames(const short* samples, uint64_t first, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t frame = first + i;
    if (samples[2 * i] != static_cast<short>(frame & 0xFFFF)) return false;
    if (samples[2 * i + 1] != static_cast<short>(~frame & 0xFFFF)) return false;
  }
  return true;
}

ScriptedPlayer::ScriptedPlayer(RecordingOpl* clock) : CPlayer(clock), clock_(clock) {}

bool ScriptedPlayer::update() {
  tick_frames.push_back(clock_->frames_rendered);
  const uint64_t tick = ticks_since_rewind++;
  if (tick < update_script.size()) return update_script[tick];
  // The count already includes this tick, so with no script an end_after of 3 answers true, true,
  // false.
  return ticks_since_rewind < end_after;
}

void ScriptedPlayer::rewind(int subsong) {
  rewinds.push_back(subsong);
  ticks_since_rewind = 0;
}

float ScriptedPlayer::getrefresh() {
  if (refresh_script.empty()) return refresh;
  const uint64_t last = refresh_script.size() - 1;
  return refresh_script[ticks_since_rewind < last ? ticks_since_rewind : last];
}

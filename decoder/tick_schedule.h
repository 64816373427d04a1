// The one place where player ticks and emulator frames meet: a block of output is rendered
// frame-exactly between the ticks that a 20.12 fixed-point frame counter schedules. Free of
// host types, so a recording emulator and a scripted player can drive it.
#pragma once

#include <cstdint>

class Copl;
class CPlayer;

// 20.12 fixed point: the upper 20 bits count whole output frames, the lower 12 bits 1/4096
// of a frame.
constexpr int kFixedShift = 12;
constexpr uint32_t kFixedOne = 1u << kFixedShift;  // one frame, 20.12
constexpr uint32_t kFractionMask = kFixedOne - 1;

// A frame is one left and one right signed 16-bit sample, interleaved.
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
constexpr uint32_t kFramesPerBlock = 8192;
constexpr uint32_t kOneBlockFixed = kFramesPerBlock << kFixedShift;    // 0x2000000, 20.12
constexpr uint32_t kBytesPerBlock = kFramesPerBlock * kBytesPerFrame;  // 32768
constexpr uint32_t kSamplesPerBlock = kFramesPerBlock * kChannels;

// The longest tick interval the counter can take: added to a pending fraction (below one
// frame) it still fits in 32 bits.
constexpr uint32_t kLongestTickInterval = UINT32_MAX & ~kFractionMask;  // 20.12
// The shortest: one 1/4096 frame, so that ticks on one frame always come to an end.
constexpr uint32_t kShortestTickInterval = 1;  // 20.12
// The slowest refresh rate that is scheduled as asked; a slower one (0, negative or not a
// number included) ticks once per second of output.
constexpr float kSlowestRefresh = 1.0f;  // Hz

// `sample_rate` output frames per second in 20.12, in single precision.
float RateFixedOf(int32_t sample_rate);

// The distance from one tick to the next in 1/4096 frames: `rate_fixed` / `refresh` (both
// single precision, divided in double precision), truncated toward zero. A refresh below
// kSlowestRefresh is taken as kSlowestRefresh; the result is kept within
// [kShortestTickInterval, kLongestTickInterval], so no rate or refresh overflows the counter
// or ticks endlessly on one frame.
uint32_t TickInterval(float rate_fixed, float refresh);

// Renders one block of kFramesPerBlock stereo frames into `block` (kSamplesPerBlock samples)
// with `opl`, ticking `player` whenever `tick_accumulator` (20.12 frames left until the
// next tick) runs out. A tick that falls due exactly at the end of the block runs in this
// call; ticks due on the same frame run one after the other. `end_reached` is set by every
// tick from what CPlayer::update answers, so the block's last tick decides. Allocates
// nothing.
void RenderBlock(Copl& opl, CPlayer& player, float rate_fixed, uint32_t& tick_accumulator,
                 bool& end_reached, short* block);

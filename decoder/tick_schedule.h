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

// The shortest tick interval: one 1/4096 frame, so that ticks on one frame come to an end.
constexpr uint64_t kShortestTickInterval = 1;  // 20.12
// The longest pause between two ticks, in seconds of output: AdPlug's own limit for the
// length of a song, so a player that asks for (almost) no ticks still moves on.
constexpr double kLongestPauseSeconds = 600.0;
// A tick that asks for less than this leaves the rest of its block without ticks.
constexpr float kSlowestInBlockRefresh = 1.0f;  // Hz
// Stands in for a refresh rate that is no positive number (0, negative, not a number):
// the next tick comes one second of output later.
constexpr float kFallbackRefresh = 1.0f;  // Hz

// Where the tick schedule of a decoding instance stands between two blocks: what the block
// loop reads and leaves for the next block.
struct BlockState {
  float RateFixed = 0;           // output frames per second in 20.12 (rate x 4096); 0 unopened
  uint32_t TickAccumulator = 0;  // 20.12 frames left until the next player tick
  uint64_t TickOverflow = 0;     // 20.12 frames of a longer wait that TickAccumulator cannot hold
  bool EndReached = false;       // the last tick reported the end of the song
};

// `sample_rate` output frames per second in 20.12, in single precision.
float RateFixedOf(int32_t sample_rate);

// The distance from one tick to the next in 1/4096 frames: `rate_fixed` / `refresh` (both
// single precision, divided in double precision), truncated toward zero. A refresh that is
// no positive number is taken as kFallbackRefresh, and the result is kept between
// kShortestTickInterval and kLongestPauseSeconds of output, so neither a rate of 0 nor a
// refresh far above the rate ticks endlessly on one frame.
uint64_t TickInterval(float rate_fixed, float refresh);

// Adds `interval` to the wait for the next tick. The 32-bit TickAccumulator holds at most
// about a million frames (21.8 s at 48000 Hz); a longer pause (the last notes of a MIDI file
// may ask for 40 s) keeps the rest in TickOverflow, so ticks still come when the player asked.
void ScheduleTick(uint64_t interval, BlockState& state);

// The start of a decoding instance's schedule, once its player is rewound: RateFixed for
// `sample_rate`, and the first tick one whole interval at the player's `refresh` away.
void StartTickSchedule(BlockState& state, int32_t sample_rate, float refresh);

// Renders one block of kFramesPerBlock stereo frames into `block` (kSamplesPerBlock samples)
// with `opl`, ticking `player` whenever the wait in TickAccumulator and TickOverflow runs
// out. A tick that falls due exactly at the end of the block runs in this call; ticks due on
// the same frame run one after the other. EndReached is set by every tick from what
// CPlayer::update answers, so the block's last tick decides. Allocates nothing.
void RenderBlock(Copl& opl, CPlayer& player, BlockState& state, short* block);

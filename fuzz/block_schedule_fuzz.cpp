// The block loop on arbitrary output rates, refresh rates and update answers: every block
// holds exactly 8192 frames rendered in order, every tick falls inside its block at the frame
// a 64-bit reference of the schedule gives, and the 20.12 counter (with the overflow it hands
// the rest of a long wait to) never wraps: together they hold exactly the reference's wait.
//
// Input: a rate byte (a table rate, or 0xF0 and up: a raw signed 32-bit rate from the next 4
// bytes), a block-count byte (1 to 8 blocks), then one byte per tick: bit 0 set answers
// "song ended" from CPlayer::update, bits 1-7 choose the refresh rate that CPlayer::getrefresh
// reports after that tick (0-19 a table, 20-126 tens of Hz, 127 a raw float from the next 4
// bytes). The first tick byte gives the refresh rate at open. Past the input's end the last
// rate holds and the song goes on.
//
// Kept out, because each of their blocks costs up to 2^25 ticks by design and would starve
// the search: output rates of 0 or below (the README's Reliability section gives their cost),
// and refresh rates that ask for more than 8 ticks per frame (reported as 8 ticks per frame
// instead; the unit tests of the schedule cover the denser ones).
#include <adplug/opl.h>
#include <adplug/player.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "decoder/tick_schedule.h"

// The reference, the stamping emulator, the script and the checks are the harness, not the
// code under test: they run on every frame and every tick, so they are built without the
// coverage instrumentation (whose comparison callbacks cost most of an execution) and
// without the sanitizers' checks, which guard the harness against itself: it keeps inside
// the block and the input by its own checks (the render position, the frames past the
// block, the bytes left), and those fail the run. RenderBlock and everything it calls keep
// every instrumentation and alone guide the search.
#define HARNESS __attribute__((no_sanitize("coverage", "address", "undefined")))

namespace {

constexpr int64_t kOne = 4096;                  // one frame, 20.12
constexpr int64_t kBlock = 8192;                // frames
constexpr double kLongestPause = 600.0;         // seconds of output between two ticks
// Ticks per input; then the script turns to 50 Hz. One whole block at the densest rate (8
// ticks a frame) and one tick a frame more still fit, so every rate can hold a whole block
// and then change; longer dense runs only repeat what one block shows, and inputs that ran
// into a budget of 200,000 were what held the search to a few hundred executions a second.
constexpr uint64_t kTickBudget = 9 * 8192;
constexpr int64_t kDensestInterval = kOne / 8;  // 1/4096 frames: 8 ticks per frame
constexpr int32_t kRates[] = {48000, 44100, 22050, 11025, 8000, 96000, 192000, 32000};
constexpr float kRefreshes[] = {70.0f,  18.2f,   50.0f, 1000.0f,   5.0f,  0.5f,    0.0f,
                                700.0f, 18.207f, 17.5f, 5.859375f, 1.0f,  0.999f,  -70.0f,
                                240.0f, 123.0f,  8.0f,  60.0f,     96.0f, 200.299f};

[[noreturn]] HARNESS void Fail(const char* what, long long got, long long want) {
  std::fprintf(stderr, "block schedule: %s (got %lld, want %lld)\n", what, got, want);
  std::abort();
}

// The documented interval: a refresh that is no positive number taken as 1 Hz, the quotient
// in double precision, kept within one 1/4096 frame and ten minutes of output, truncated.
HARNESS int64_t ReferenceInterval(float rate_fixed, float refresh) {
  if (!(refresh > 0.0f)) refresh = 1.0f;
  double quotient = static_cast<double>(rate_fixed) / static_cast<double>(refresh);
  const double longest = static_cast<double>(rate_fixed) * kLongestPause;
  if (quotient > longest) quotient = longest;
  if (!(quotient >= 1.0)) return 1;
  return static_cast<int64_t>(std::trunc(quotient));
}

struct Script {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  HARNESS bool Take(uint8_t* byte) {
    if (pos >= size) return false;
    *byte = data[pos++];
    return true;
  }
  HARNESS bool TakeRaw(void* out, size_t count) {
    if (size - pos < count) return false;
    std::memcpy(out, data + pos, count);
    pos += count;
    return true;
  }
};

// Renders frame f of the whole run as left = f, right = ~f (low 16 bits), and checks that
// the block loop only ever asks for the frames that come next in the current block.
class StampingOpl final : public Copl {
 public:
  void write(int, int) override {}
  void init() override {}
  HARNESS void update(short* buf, int samples) override {
    if (samples < 0) Fail("negative frame count", samples, 0);
    if (buf != block + 2 * in_block) Fail("render position", (buf - block) / 2, in_block);
    if (in_block + samples > kBlock) Fail("frames past the block", in_block + samples, kBlock);
    for (int i = 0; i < samples; ++i) {
      const int64_t frame = frames + i;
      buf[2 * i] = static_cast<short>(frame & 0xFFFF);
      buf[2 * i + 1] = static_cast<short>(~frame & 0xFFFF);
    }
    frames += samples;
    in_block += samples;
  }

  short* block = nullptr;
  int64_t frames = 0;    // rendered over the whole run
  int64_t in_block = 0;  // rendered in the current block
};

// Answers from the script and follows the schedule in 64 bits beside the block loop: `due`
// is the absolute position of the next tick in 1/4096 frames.
class ScriptPlayer final : public CPlayer {
 public:
  ScriptPlayer(StampingOpl* opl, Script* script, float rate_fixed)
      : CPlayer(opl), opl_(opl), script_(script), rate_fixed_(rate_fixed) {
    NextAnswer(nullptr);
    due = Interval();
  }

  bool load(const std::string&, const CFileProvider&) override { return false; }
  void rewind(int) override {}
  std::string gettype() override { return "fuzz script"; }
  HARNESS float getrefresh() override { return refresh_; }

  HARNESS bool update() override {
    if (slow_in_block) Fail("tick after a refresh below 1 Hz in the same block", opl_->frames, -1);
    const int64_t at = opl_->frames;
    if (at != due / kOne) Fail("tick frame", at, due / kOne);
    if (at < block_start || at > block_start + kBlock)
      Fail("tick outside its block", at, block_start);
    bool ended = false;
    NextAnswer(&ended);
    last_answer = !ended;
    ticks_in_block++;
    if (++ticks_ > kTickBudget) refresh_ = 50.0f;
    const int64_t interval = Interval();
    if (!(refresh_ >= 1.0f)) slow_in_block = true;
    due += interval;
    return last_answer;
  }

  HARNESS void StartBlock() {
    block_start = opl_->frames;
    ticks_in_block = 0;
    slow_in_block = false;
  }

  int64_t due = 0;
  int64_t block_start = 0;
  uint64_t ticks_in_block = 0;
  bool slow_in_block = false;
  bool last_answer = true;

 private:
  // Reads one tick byte: the end answer (when asked for) and the refresh rate after it.
  HARNESS void NextAnswer(bool* ended) {
    uint8_t byte;
    if (!script_->Take(&byte)) return;
    if (ended) *ended = (byte & 1) != 0;
    const int choice = byte >> 1;
    constexpr int kTable = sizeof kRefreshes / sizeof kRefreshes[0];
    if (choice < kTable) {
      refresh_ = kRefreshes[choice];
    } else if (choice < 127) {
      refresh_ = static_cast<float>((choice - kTable) * 10);
    } else {
      float raw;
      if (script_->TakeRaw(&raw, sizeof raw)) refresh_ = raw;
    }
  }

  // The reference interval for the refresh rate now reported, which is first brought down
  // to 8 ticks a frame. Worked out again only when the rate changed (compared bit for bit,
  // so that a NaN counts as a change): past the input's end it holds for every tick.
  HARNESS int64_t Interval() {
    // The bits through a copy, not memcmp: the fuzzer's hook on memcmp would cost a call a tick.
    uint32_t bits;
    std::memcpy(&bits, &refresh_, sizeof bits);
    if (!have_interval_ || bits != interval_bits_) {
      have_interval_ = true;
      interval_ = ReferenceInterval(rate_fixed_, refresh_);
      if (interval_ < kDensestInterval) {
        refresh_ = rate_fixed_ / static_cast<float>(kDensestInterval);
        interval_ = ReferenceInterval(rate_fixed_, refresh_);
      }
      std::memcpy(&interval_bits_, &refresh_, sizeof interval_bits_);
    }
    return interval_;
  }

  StampingOpl* opl_;
  Script* script_;
  float rate_fixed_;
  float refresh_ = 70.0f;
  bool have_interval_ = false;
  uint32_t interval_bits_ = 0;  // the bits of the rate `interval_` was worked out for
  int64_t interval_ = 0;
  uint64_t ticks_ = 0;
};

// After one block: it holds exactly the next 8192 frames, every tick due in it ran, and the
// counter with its overflow holds exactly the reference's wait for the next tick.
HARNESS void CheckBlock(const StampingOpl& opl, ScriptPlayer& player, const short* block,
                        const BlockState& state, bool end_before) {
  if (opl.in_block != kBlock) Fail("frames in the block", opl.in_block, kBlock);
  for (int64_t i = 0; i < kBlock; ++i) {
    const int64_t frame = player.block_start + i;
    if (block[2 * i] != static_cast<short>(frame & 0xFFFF) ||
        block[2 * i + 1] != static_cast<short>(~frame & 0xFFFF)) {
      Fail("block holds a frame out of order at", i, frame);
    }
  }
  const int64_t end = player.block_start + kBlock;
  // A tick that met a refresh below 1 Hz leaves the next one at the block's end at the
  // earliest; otherwise every tick due up to the end ran.
  if (player.slow_in_block) {
    if (player.due < end * kOne) player.due = end * kOne;
  } else if (player.due / kOne <= end) {
    Fail("a tick due in the block did not run; due at frame", player.due / kOne, end);
  }
  const int64_t pending = player.due - end * kOne;
  if (pending < 0) Fail("a tick left behind its block", pending, 0);
  const uint64_t held = uint64_t{state.TickAccumulator} + state.TickOverflow;
  if (held != static_cast<uint64_t>(pending)) Fail("wait after the block", held, pending);
  const bool want_end = player.ticks_in_block ? !player.last_answer : end_before;
  if (state.EndReached != want_end) Fail("end flag", state.EndReached, want_end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Script script{data, size};
  uint8_t rate_byte = 0, blocks_byte = 0;
  if (!script.Take(&rate_byte) || !script.Take(&blocks_byte)) return 0;
  int32_t sample_rate = kRates[rate_byte % (sizeof kRates / sizeof kRates[0])];
  if (rate_byte >= 0xF0 && !script.TakeRaw(&sample_rate, sizeof sample_rate)) return 0;
  if (sample_rate <= 0) return 0;
  const int blocks = 1 + blocks_byte % 8;

  const float rate_fixed = RateFixedOf(sample_rate);
  const float want_rate_fixed = static_cast<float>(sample_rate) * 4096.0f;
  if (rate_fixed != want_rate_fixed)
    Fail("RateFixed", static_cast<long long>(rate_fixed), sample_rate);

  // Exactly one block of room: a write past it leaves the allocation.
  std::unique_ptr<short[]> block(new short[kBlock * 2]);
  StampingOpl opl;
  opl.block = block.get();
  ScriptPlayer player(&opl, &script, rate_fixed);

  // As a decoding open starts the schedule.
  const uint64_t first = TickInterval(rate_fixed, player.getrefresh());
  if (static_cast<int64_t>(first) != player.due) Fail("interval at open", first, player.due);
  BlockState state;
  state.RateFixed = rate_fixed;
  ScheduleTick(first, state);
  for (int b = 0; b < blocks; ++b) {
    player.StartBlock();
    opl.in_block = 0;
    const bool end_before = state.EndReached;
    RenderBlock(opl, player, state, block.get());

    CheckBlock(opl, player, block.get(), state, end_before);
  }
  return 0;
}

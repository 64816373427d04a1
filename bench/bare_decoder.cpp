// The bare tick-and-render loop.
#include "bench/bare_decoder.h"

#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>

namespace {

constexpr int kShift = 12;  // 20.12 fixed point
constexpr uint32_t kBlockFixed = kBareFramesPerBlock << kShift;

uint32_t Interval(float rate_fixed, float refresh) {
  return static_cast<uint32_t>(static_cast<double>(rate_fixed) / static_cast<double>(refresh));
}

}  // namespace

BareDecoder::BareDecoder() = default;

BareDecoder::~BareDecoder() { Close(); }

bool BareDecoder::Open(const std::string& path, int core, int rate) {
  Close();
  if (core == 0) {
    opl_.reset(new CEmuopl(rate, true, true));
  } else {
    opl_.reset(new CKemuopl(rate, true, true));
  }
  player_.reset(CAdPlug::factory(path, opl_.get()));
  if (!player_) {
    Close();
    return false;
  }
  player_->rewind(0);
  rate_fixed_ = static_cast<float>(rate) * 4096.0f;
  until_tick_ = Interval(rate_fixed_, player_->getrefresh());
  ended_ = false;
  return true;
}

void BareDecoder::Close() {
  player_.reset();  // before the emulator it writes to
  opl_.reset();
}

// Assumes refresh rates of 1 Hz and more, as every benchmarked song has; the benchmarks
// check that the blocks come out identical to the component's.
bool BareDecoder::Block() {
  if (ended_) return false;
  if ((until_tick_ >> kShift) > kBareFramesPerBlock) {
    opl_->update(samples_, kBareFramesPerBlock);
    until_tick_ -= kBlockFixed;
    return true;
  }
  short* out = samples_;
  uint32_t left = kBareFramesPerBlock;
  for (;;) {
    const uint32_t frames = until_tick_ >> kShift;
    if (frames != 0) {
      opl_->update(out, static_cast<int>(frames));
      out += frames * 2;
      left -= frames;
      until_tick_ -= frames << kShift;
    }
    ended_ = !player_->update();
    until_tick_ += Interval(rate_fixed_, player_->getrefresh());
    if ((until_tick_ >> kShift) > left) break;
  }
  if (left != 0) {
    opl_->update(out, static_cast<int>(left));
    until_tick_ -= left << kShift;
  }
  return true;
}

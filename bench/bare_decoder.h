// The limit the decoder is measured against: AdPlug's player ticked into AdPlug's emulator at
// the same 20.12 fixed-point frame positions, rendering the same frames into a block of the
// same size, with nothing of the component around it (no instance, no slot, no host types).
// It is written out here on purpose rather than calling the component's block loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Copl;
class CPlayer;

constexpr uint32_t kBareFramesPerBlock = 8192;

class BareDecoder {
 public:
  BareDecoder();
  ~BareDecoder();
  BareDecoder(const BareDecoder&) = delete;
  BareDecoder& operator=(const BareDecoder&) = delete;

  // Builds the emulator (`core` 0 CEmuopl, else CKemuopl) for `rate`, 16-bit stereo, loads
  // `path` through CAdPlug::factory, rewinds to subsong 0 and starts the tick counter one
  // tick interval away. Like the component, only one may be open at a time (the second core
  // keeps its state in AdPlug's globals). False when AdPlug does not load the file.
  bool Open(const std::string& path, int core, int rate);
  void Close();

  // Renders one block; false (rendering nothing) once a tick has reported the end.
  bool Block();

  const short* Samples() const { return samples_; }

 private:
  std::unique_ptr<Copl> opl_;
  std::unique_ptr<CPlayer> player_;
  float rate_fixed_ = 0;     // output frames per second, 20.12
  uint32_t until_tick_ = 0;  // 20.12 frames left before the next tick
  bool ended_ = false;
  short samples_[kBareFramesPerBlock * 2];
};

// The tests' way into a decoder instance: its fields, read after an operation, and the
// player and emulator that a test plants in a fresh instance to drive the block loop.
//
//   AdlibInputInternals::Blocks(*input).TickAccumulator   // 20.12 frames to the next tick
//   AdlibInputInternals::Player(*input).reset(scripted);  // the instance owns it from here
#pragma once

#include <memory>

#include "decoder/adlib_input.h"

struct AdlibInputInternals {
  static std::unique_ptr<CPlayer>& Player(AdlibInput& input) { return input.Player; }
  static std::unique_ptr<CSilentopl>& SilentEmulator(AdlibInput& input) {
    return input.SilentEmulator;
  }
  // Not owned: the slot's emulator, or one that a test keeps alive longer than the instance.
  static Copl*& DecodingEmulator(AdlibInput& input) { return input.DecodingEmulator; }
  static BlockState& Blocks(AdlibInput& input) { return input.Blocks; }

  static const short* SampleBuffer(const AdlibInput& input) { return input.SampleBuffer; }
  static const StagedCopies& Staged(const AdlibInput& input) { return input.Staged; }
  static int32_t SampleRate(const AdlibInput& input) { return input.SampleRate; }
  static int32_t CoreChoice(const AdlibInput& input) { return input.CoreChoice; }
  static LONG ReferenceCount(const AdlibInput& input) { return input.ReferenceCount; }
};

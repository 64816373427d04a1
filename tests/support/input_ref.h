// Holds the test's reference on a decoder instance and drops it at the end of the scope, so
// a failed assertion still closes the instance (player, emulator slot, staged copies).
#pragma once

#include <memory>

#include "decoder/adlib_input.h"

struct ReleaseInput {
  void operator()(AdlibInput* input) const {
    if (input) input->ReleaseReference();
  }
};
using InputRef = std::unique_ptr<AdlibInput, ReleaseInput>;

inline InputRef NewInput(int32_t sample_rate = 48000, int32_t core_choice = 0) {
  return InputRef(new AdlibInput(sample_rate, core_choice));
}

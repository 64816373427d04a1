// Holds the test's reference on a decoder instance and drops it at the end of the scope, so
// a failed assertion still closes the instance (player, emulator slot, staged copies).
#pragma once

#include "decoder/adlib_input.h"
#include "host/service_ref.h"

using InputRef = ServiceRef<AdlibInput>;

inline InputRef NewInput(int32_t sample_rate = 48000, int32_t core_choice = 0) {
  return InputRef(new AdlibInput(sample_rate, core_choice));
}

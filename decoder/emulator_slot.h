// The one OPL2 emulator that a decoding instance may drive at a time. AdPlug's emulators do
// not support several instances (the second core keeps its state in AdPlug's globals), so
// a decoding open claims this slot and only its owner's close frees it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sync.h"

class AdlibInput;
class Copl;

enum class SlotClaim {
  kClaimed,     // the emulator was built and belongs to the claimant until it releases the slot
  kHeld,        // another claim (the claimant's own included) holds the slot
  kNoEmulator,  // no emulator could be built (no memory, no usable rate); the slot stays free
};

class EmulatorSlot {
 public:
  // Creates the lock with the slot free.
  EmulatorSlot();
  // Deletes the lock. An emulator still held is not destroyed: its owner outlived the module.
  ~EmulatorSlot();
  EmulatorSlot(const EmulatorSlot&) = delete;
  EmulatorSlot& operator=(const EmulatorSlot&) = delete;

  // Under the lock: when the slot is free, builds the emulator that `core_choice` selects
  // (0 CEmuopl, the MAME core; any other value CKemuopl) for `sample_rate`, 16-bit stereo,
  // and records `owner`. `*emulator` is set only on kClaimed.
  SlotClaim Claim(const AdlibInput* owner, int32_t core_choice, int32_t sample_rate,
                  Copl** emulator);

  // Under the lock: when `owner` holds the slot, destroys the emulator and frees the slot;
  // anyone else leaves it alone.
  void Release(const AdlibInput* owner);

  // Whether anyone holds the slot right now (taken under the lock).
  bool IsHeld();

 private:
  std::unique_ptr<Copl> Emulator;     // set exactly when Owner is
  const AdlibInput* Owner = nullptr;  // not owned
  CRITICAL_SECTION Lock;
};

// The module's slot, defined in the module's start-up unit.
extern EmulatorSlot ProcessEmulatorSlot;

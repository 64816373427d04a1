// Claiming and releasing the process-wide emulator.
#include "decoder/emulator_slot.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>

#include <new>

namespace {

// Null when memory runs out, however AdPlug's construction reports it, and for an output
// rate of 0 or below (a stored "frequency" the page never writes): no emulator sounds at such
// a rate, and the tick schedule would tick the player millions of times per block.
Copl* BuildEmulator(int32_t core_choice, int32_t sample_rate) {
  if (sample_rate <= 0) return nullptr;
  try {
    if (core_choice == 0) return new (std::nothrow) CEmuopl(sample_rate, true, true);
    return new (std::nothrow) CKemuopl(sample_rate, true, true);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Holds the lock for one scope.
class LockHold {
 public:
  explicit LockHold(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~LockHold() { LeaveCriticalSection(lock_); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

}  // namespace

EmulatorSlot::EmulatorSlot() { InitializeCriticalSection(&Lock); }

EmulatorSlot::~EmulatorSlot() {
  // An owner that outlived the module may still render with it: it is never destroyed
  // under that owner.
  static_cast<void>(Emulator.release());
  DeleteCriticalSection(&Lock);
}

SlotClaim EmulatorSlot::Claim(const AdlibInput* owner, int32_t core_choice, int32_t sample_rate,
                              Copl** emulator) {
  LockHold hold(&Lock);
  if (Owner) return SlotClaim::kHeld;
  Emulator.reset(BuildEmulator(core_choice, sample_rate));
  if (!Emulator) return SlotClaim::kNoEmulator;
  Owner = owner;
  *emulator = Emulator.get();
  return SlotClaim::kClaimed;
}

void EmulatorSlot::Release(const AdlibInput* owner) {
  LockHold hold(&Lock);
  if (!Owner || Owner != owner) return;
  Emulator.reset();
  Owner = nullptr;
}

bool EmulatorSlot::IsHeld() {
  LockHold hold(&Lock);
  return Owner != nullptr;
}

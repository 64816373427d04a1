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

EmulatorSlot::~EmulatorSlot() { DeleteCriticalSection(&Lock); }

SlotClaim EmulatorSlot::Claim(const AdlibInput* owner, int32_t core_choice, int32_t sample_rate,
                              Copl** emulator) {
  LockHold hold(&Lock);
  if (Owner) return SlotClaim::kHeld;
  Copl* built = BuildEmulator(core_choice, sample_rate);
  if (!built) return SlotClaim::kNoEmulator;
  Emulator = built;
  Owner = owner;
  *emulator = built;
  return SlotClaim::kClaimed;
}

void EmulatorSlot::Release(const AdlibInput* owner) {
  LockHold hold(&Lock);
  if (!Owner || Owner != owner) return;
  delete Emulator;
  Emulator = nullptr;
  Owner = nullptr;
}

bool EmulatorSlot::IsHeld() {
  LockHold hold(&Lock);
  return Owner != nullptr;
}

// GetTickCount64 for the DLL on Windows XP, whose KERNEL32 lacks it (Vista brought it). The
// posix thread runtime linked into the DLL reads the time through that function's import
// pointer for its timed waits. The pointer is defined here, so the linker takes this one and
// the DLL imports no GetTickCount64: its first call looks the function up in KERNEL32 and
// keeps what it finds there, or, on XP, a count made from GetTickCount.
#include "platform/tick_count64.h"

#include <windows.h>

namespace {

ULONGLONG WINAPI ResolveTickCount64();

// Milliseconds since start-up as GetTickCount's 32-bit count carried into 64 bits, last seen
// value; one 64-bit word so that threads update it with one compare-and-exchange.
uint64_t last_tick_count = 0;

ULONGLONG WINAPI TickCountCarried() {
  uint64_t previous = __atomic_load_n(&last_tick_count, __ATOMIC_ACQUIRE);
  uint64_t next;
  do {
    next = CarryTickCount(previous, GetTickCount());
  } while (next != previous &&
           !__atomic_compare_exchange_n(&last_tick_count, &previous, next, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE));
  return next;
}

}  // namespace

// The import pointer, by the name MinGW's import library gives it (stdcall, no arguments).
extern "C" {
ULONGLONG(WINAPI* tick_count64_import)() __asm__("__imp__GetTickCount64@0") = ResolveTickCount64;
}

namespace {

ULONGLONG WINAPI ResolveTickCount64() {
  using TickCountFunction = ULONGLONG(WINAPI*)();
  auto found = reinterpret_cast<TickCountFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
  TickCountFunction chosen = found ? found : TickCountCarried;
  // Threads that meet here at once all store the same answer.
  __atomic_store_n(&tick_count64_import, chosen, __ATOMIC_RELEASE);
  return chosen();
}

}  // namespace

uint64_t CarryTickCount(uint64_t previous, uint32_t now) {
  const uint32_t low = static_cast<uint32_t>(previous);
  const uint64_t high = previous - low;
  // GetTickCount wraps after 49.7 days; a count below the last one has wrapped once.
  return (now < low ? high + (uint64_t{1} << 32) : high) + now;
}

uint64_t TickCount64() { return tick_count64_import(); }

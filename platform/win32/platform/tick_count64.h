// Windows form only: the DLL's own GetTickCount64, which Windows XP lacks (see
// win32/xp/tick_count64.cpp).
#pragma once

#include <cstdint>

// The 64-bit count after `previous` when GetTickCount reads `now`: the same high part, or
// one more when the 32-bit count has wrapped since.
uint64_t CarryTickCount(uint64_t previous, uint32_t now);

// What the DLL's GetTickCount64 import answers: Windows' own where KERNEL32 has it.
uint64_t TickCount64();

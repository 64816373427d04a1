// Critical sections and interlocked counters with the Win32 names.
#pragma once

#include <pthread.h>

#include "platform/win32_types.h"

// A recursive mutual-exclusion lock, as a Windows critical section is.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// Atomic increment and decrement (sequentially consistent); each returns the new value.
LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);

// There are no per-thread attach notifications on this platform: always succeeds.
BOOL DisableThreadLibraryCalls(HMODULE module);

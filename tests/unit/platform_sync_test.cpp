// Critical sections and interlocked counters.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sync.h"

namespace {

// Two enters need two leaves. After the first leave the section must still be held, which only
// another thread can observe, since the holder itself would get in again.
TEST(CriticalSection, TheHoldingThreadMayEnterAgain) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // would deadlock on a plain mutex
  LeaveCriticalSection(&section);
  // Still held once: another thread cannot take it until the last leave.
  bool other_got_it = true;
  std::thread other([&] {
    // Trying instead of entering keeps the test from hanging, as a blocked thread could never be
    // joined below.
    other_got_it = pthread_mutex_trylock(&section.mutex) == 0;
    if (other_got_it) pthread_mutex_unlock(&section.mutex);
  });
  other.join();
  EXPECT_FALSE(other_got_it);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, ExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;  // guarded by the section only
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&section);
        // A separate read and write on a plain variable: if two threads overlapped here, updates
        // would be lost and the total would fall short of 4 * 20000 = 80000.
        counter = counter + 1;
        LeaveCriticalSection(&section);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kThreads * kRounds, counter);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnsTheNewValueAndLosesNoUpdate) {
  volatile LONG value = 0;
  EXPECT_EQ(1, InterlockedIncrement(&value));
  EXPECT_EQ(0, InterlockedDecrement(&value));
  EXPECT_EQ(-1, InterlockedDecrement(&value));
  EXPECT_EQ(0, InterlockedIncrement(&value));

  constexpr int kThreads = 4;
  constexpr int kRounds = 50000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // Each round adds 2 and takes away 1, so both operations compete across threads and the
        // net gain is 1 per round, 4 * 50000 = 200000 in all.
        InterlockedIncrement(&value);
        InterlockedIncrement(&value);
        InterlockedDecrement(&value);
      }
    });
  }
  // Joining first makes every thread's updates visible to the read below.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kThreads * kRounds, value);
}

TEST(ThreadLibraryCalls, DisablingAlwaysSucceeds) {
  int anchor = 0;
  // The argument plays no part in the answer: an address that is no module and null both succeed.
  EXPECT_TRUE(DisableThreadLibraryCalls(&anchor));
  EXPECT_TRUE(DisableThreadLibraryCalls(nullptr));
}

}  // namespace

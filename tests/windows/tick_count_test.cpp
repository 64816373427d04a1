// The DLL's own GetTickCount64, which the posix thread runtime calls and Windows XP lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "platform/tick_count64.h"

namespace {

struct CarryCase {
  uint64_t previous;
  uint32_t now;
  uint64_t expected;
};

TEST(ThreadRuntimeTickCount, CarriesTheWrapOfTheThirtyTwoBitCount) {
  const CarryCase cases[] = {
      {0, 0, 0},
      {0, 5, 5},
      {1000, 1000, 1000},                       // no time passed
      {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFFu},  // up to the wrap
      {0xFFFFFFF0u, 0x10, 0x100000010ull},      // across it
      {0x100000010ull, 0x20, 0x100000020ull},   // on after it
      {0x3FFFFFFFFull, 0x7, 0x400000007ull},    // the fourth wrap
  };
  for (const CarryCase& c : cases) {
    EXPECT_EQ(CarryTickCount(c.previous, c.now), c.expected) << c.previous << " then " << c.now;
  }
}

// Wine's KERNEL32 has GetTickCount64 (as Vista and later have): the first call finds it, and
// the answers are Windows' own.
TEST(ThreadRuntimeTickCount, AnswersWindowsOwnCountWhereKernel32HasIt) {
  using TickCountFunction = ULONGLONG(WINAPI*)();
  auto system = reinterpret_cast<TickCountFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
  ASSERT_NE(system, nullptr);
  const uint64_t before = system();
  const uint64_t first = TickCount64();  // the lookup
  const uint64_t second = TickCount64();
  const uint64_t after = system();
  EXPECT_LE(before, first);
  EXPECT_LE(first, second);
  EXPECT_LE(second, after);
}

}  // namespace

// Case folding by tables of runs, shared by the two caseless comparisons. Internal to the
// platform library.
#pragma once

#include <cstddef>

namespace platform_detail {

// A run of characters that fold by adding `delta`: every one from `first` to `last` when
// `stride` is 1, or every second one (upper-case and lower-case letters alternating) when 2.
struct FoldRange {
  char32_t first;  // first character of the run
  char32_t last;   // last character of the run
  int delta;       // added to fold the character
  int stride;      // 1: every character; 2: every other one, starting at `first`
};

template <size_t N>
char32_t Fold(const FoldRange (&table)[N], char32_t point) {
  for (const FoldRange& range : table) {
    if (point < range.first) break;
    if (point <= range.last && (point - range.first) % range.stride == 0) {
      return static_cast<char32_t>(static_cast<int>(point) + range.delta);
    }
  }
  return point;
}

}  // namespace platform_detail

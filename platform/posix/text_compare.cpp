// lstrcmpiA over Windows-1252 bytes: each byte folded to one lower-case form and compared in
// order, so a text sorts before any longer text that begins with it; independent of the C
// locale.
#include "platform/text_compare.h"

#include "platform/case_fold.h"

namespace {

using platform_detail::Fold;
using platform_detail::FoldRange;

// Windows-1252 upper-case letters and their lower-case bytes.
constexpr FoldRange kWindows1252Folds[] = {
    // first, last, delta, stride
    {0x41, 0x5A, 0x20, 1},  // A to Z
    {0x8A, 0x8A, 0x10, 1},  // S with caron
    {0x8C, 0x8C, 0x10, 1},  // ligature OE
    {0x8E, 0x8E, 0x10, 1},  // Z with caron
    {0x9F, 0x9F, 0x60, 1},  // Y with diaeresis
    {0xC0, 0xD6, 0x20, 1},  // A grave to O diaeresis
    {0xD8, 0xDE, 0x20, 1},  // O stroke to thorn
};

}  // namespace

int lstrcmpiA(const char* a, const char* b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const auto* left = reinterpret_cast<const unsigned char*>(a);
  const auto* right = reinterpret_cast<const unsigned char*>(b);
  for (;; ++left, ++right) {
    const char32_t x = Fold(kWindows1252Folds, *left);
    const char32_t y = Fold(kWindows1252Folds, *right);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

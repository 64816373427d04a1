// stricmp_utf8 over code points: each folded to one lower-case form (simple case folding) and
// compared in order, so a text sorts before any longer text that begins with it; independent
// of the C locale. Shared by the platform library and the Windows host's utf8api.dll, so that
// both hosts answer alike.
#include <cstring>

#include "host/utf8api.h"
#include "platform/case_fold.h"
#include "platform/utf8_decode.h"

namespace {

using platform_detail::Fold;
using platform_detail::FoldRange;

// Simple case folding (Unicode's C and S mappings) of Latin-1, Latin Extended-A, Greek and
// Coptic, Cyrillic and Cyrillic Supplement. Sorted by `first`.
constexpr FoldRange kUnicodeFolds[] = {
    // first, last, delta, stride
    {0x0041, 0x005A, 32, 1},               // A to Z
    {0x00B5, 0x00B5, 0x03BC - 0x00B5, 1},  // micro sign to Greek mu
    {0x00C0, 0x00D6, 32, 1},               // A grave to O diaeresis
    {0x00D8, 0x00DE, 32, 1},               // O stroke to thorn
    {0x0100, 0x012E, 1, 2},                // A macron to I ogonek
    {0x0132, 0x0136, 1, 2},                // ligature IJ to K cedilla
    {0x0139, 0x0147, 1, 2},                // L acute to N caron
    {0x014A, 0x0176, 1, 2},                // eng to Y circumflex
    {0x0178, 0x0178, 0x00FF - 0x0178, 1},  // Y diaeresis
    {0x0179, 0x017D, 1, 2},                // Z acute to Z caron
    {0x017F, 0x017F, 0x0073 - 0x017F, 1},  // long s
    {0x0345, 0x0345, 0x03B9 - 0x0345, 1},  // combining ypogegrammeni to iota
    {0x0370, 0x0372, 1, 2},                // heta, archaic sampi
    {0x0376, 0x0376, 1, 1},                // pamphylian digamma
    {0x037F, 0x037F, 0x03F3 - 0x037F, 1},  // yot
    {0x0386, 0x0386, 0x03AC - 0x0386, 1},  // Alpha tonos
    {0x0388, 0x038A, 0x03AD - 0x0388, 1},  // Epsilon, Eta, Iota tonos
    {0x038C, 0x038C, 0x03CC - 0x038C, 1},  // Omicron tonos
    {0x038E, 0x038F, 0x03CD - 0x038E, 1},  // Upsilon, Omega tonos
    {0x0391, 0x03A1, 32, 1},               // Alpha to Rho
    {0x03A3, 0x03AB, 32, 1},               // Sigma to Upsilon dialytika
    {0x03C2, 0x03C2, 1, 1},                // final sigma
    {0x03CF, 0x03CF, 0x03D7 - 0x03CF, 1},  // kai symbol
    {0x03D0, 0x03D0, 0x03B2 - 0x03D0, 1},  // beta symbol
    {0x03D1, 0x03D1, 0x03B8 - 0x03D1, 1},  // theta symbol
    {0x03D5, 0x03D5, 0x03C6 - 0x03D5, 1},  // phi symbol
    {0x03D6, 0x03D6, 0x03C0 - 0x03D6, 1},  // pi symbol
    {0x03D8, 0x03EE, 1, 2},                // archaic koppa to Coptic dei
    {0x03F0, 0x03F0, 0x03BA - 0x03F0, 1},  // kappa symbol
    {0x03F1, 0x03F1, 0x03C1 - 0x03F1, 1},  // rho symbol
    {0x03F4, 0x03F4, 0x03B8 - 0x03F4, 1},  // capital theta symbol
    {0x03F5, 0x03F5, 0x03B5 - 0x03F5, 1},  // lunate epsilon symbol
    {0x03F7, 0x03F7, 1, 1},                // sho
    {0x03F9, 0x03F9, 0x03F2 - 0x03F9, 1},  // capital lunate sigma
    {0x03FA, 0x03FA, 1, 1},                // san
    {0x03FD, 0x03FF, 0x037B - 0x03FD, 1},  // reversed lunate sigmas
    {0x0400, 0x040F, 80, 1},               // Ie grave to Dzhe
    {0x0410, 0x042F, 32, 1},               // A to Ya
    {0x0460, 0x0480, 1, 2},                // omega to koppa
    {0x048A, 0x04BE, 1, 2},                // short i with tail to Abkhasian che descender
    {0x04C0, 0x04C0, 0x04CF - 0x04C0, 1},  // palochka
    {0x04C1, 0x04CD, 1, 2},                // Zhe breve to Em tail
    {0x04D0, 0x052E, 1, 2},                // A breve to El descender
};

// Invalid UTF-8 bytes are compared as bytes, above every code point, so they never equal one.
constexpr char32_t kInvalidByteBase = 0x110000;

// The folded next character of `text` (before `end`), advancing `text` past it.
char32_t NextFolded(const unsigned char*& text, const unsigned char* end) {
  const auto step = platform_detail::DecodeUtf8(text, end);
  if (!step.valid) return kInvalidByteBase + *text++;  // one byte at a time
  text += step.length;
  return Fold(kUnicodeFolds, step.point);
}

}  // namespace

int stricmp_utf8(const char* a, const char* b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const auto* left = reinterpret_cast<const unsigned char*>(a);
  const auto* right = reinterpret_cast<const unsigned char*>(b);
  const unsigned char* left_end = left + std::strlen(a);
  const unsigned char* right_end = right + std::strlen(b);
  while (left < left_end && right < right_end) {
    const char32_t x = NextFolded(left, left_end);
    const char32_t y = NextFolded(right, right_end);
    if (x != y) return x < y ? -1 : 1;
  }
  if (left < left_end) return 1;
  if (right < right_end) return -1;
  return 0;
}

// _gcvt and _i64toa in the Windows runtime's forms. The digits come from std::to_chars, which
// is exact and never consults the locale; the rounding and layout around them are ours.
#include "platform/crt_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace crt {
namespace {

// More significant digits than this are only the exact binary expansion; capping keeps the
// scratch space bounded.
constexpr int kMaxDigits = 340;
constexpr int kExponentWidth = 3;  // "e+005": the runtime always writes three digits
// Enough decimals that std::to_chars writes any double's exact value (at most 767 significant
// digits), so the rounding below sees the true remainder.
constexpr int kExactPrecision = 780;

// Whole numbers below this (2^53) convert to a 64-bit integer exactly.
constexpr double kExactWholeLimit = 9007199254740992.0;

// The decimals after the first digit that write `magnitude` (finite, above 0) exactly, plus
// two for the estimate of its decimal exponent, and never fewer than `digits`. A double is
// m * 2^e with m odd; for e < 0 its expansion ends exactly -e places after the point, so a
// timer rate held in single precision needs some twenty digits, not the worst case's 767.
int ExactPrecision(double magnitude, int digits) {
  int binary_exponent = 0;
  const double fraction = std::frexp(magnitude, &binary_exponent);  // in [0.5, 1)
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  const int lowest_bit = binary_exponent - 53 + __builtin_ctzll(mantissa);
  const int fraction_digits = lowest_bit < 0 ? -lowest_bit : 0;
  const int decimal_exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  const int precision = decimal_exponent + fraction_digits + 2;
  return std::min(kExactPrecision, std::max(digits, precision));
}

// The value's `digits` significant decimal digits into `out` (no terminator), rounded half
// up on the exact expansion as the runtime rounds, and the decimal exponent of the first
// one. A carry into a new digit ("9.99" to "10.0") moves the exponent.
int SignificantDigits(double magnitude, int digits, char* out) {
  char scratch[kExactPrecision + 16];
  const char* end = nullptr;
  int exponent = 0;
  if (magnitude < kExactWholeLimit && magnitude == std::floor(magnitude)) {
    // A whole number (most timer rates are) is written exactly, and far more cheaply, in
    // integer form.
    end = std::to_chars(scratch, scratch + sizeof scratch, static_cast<uint64_t>(magnitude)).ptr;
    exponent = static_cast<int>(end - scratch) - 1;
  } else {
    const auto result =
        std::to_chars(scratch, scratch + sizeof scratch, magnitude, std::chars_format::scientific,
                      ExactPrecision(magnitude, digits));
    // "d.ddd...e+XX"; only the digits are taken, so no separator matters.
    end = static_cast<const char*>(std::memchr(scratch, 'e', result.ptr - scratch));
    std::from_chars(end + 1 + (end[1] == '+' ? 1 : 0), result.ptr, exponent);
  }
  int count = 0;
  bool round_up = false;
  for (const char* p = scratch; p < end; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (count < digits) {
      out[count++] = *p;
    } else if (count == digits) {
      round_up = *p >= '5';
      ++count;  // only the first dropped digit decides
    }
  }
  while (count < digits) out[count++] = '0';  // a short whole number
  if (round_up) {
    int i = digits - 1;
    while (i >= 0 && out[i] == '9') out[i--] = '0';
    if (i >= 0) {
      ++out[i];
    } else {
      out[0] = '1';  // all nines: the rest are zeros already
      ++exponent;
    }
  }
  return exponent;
}

// The position after the last non-zero digit of `digits[0..count)`, never before `keep`.
int TrimZeros(const char* digits, int count, int keep) {
  while (count > keep && digits[count - 1] == '0') --count;
  return count;
}

}  // namespace

char* gcvt(double value, int digits, char* buffer) {
  if (!buffer) return buffer;
  char* out = buffer;
  // Infinities and NaN have no digits; these short forms fit any buffer of the documented
  // size.
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 4);
    return buffer;
  }
  if (std::signbit(value)) *out++ = '-';
  if (std::isinf(value)) {
    std::memcpy(out, "inf", 4);
    return buffer;
  }
  if (digits < 1) digits = 1;
  if (digits > kMaxDigits) digits = kMaxDigits;
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    std::memcpy(out, "0.", 3);
    return buffer;
  }

  char significant[kMaxDigits];
  const int exponent = SignificantDigits(magnitude, digits, significant);
  if (exponent >= -1 && exponent < digits) {
    if (exponent < 0) {
      // Below 1: "0." and the digits after the point.
      *out++ = '0';
      *out++ = '.';
      const int count = TrimZeros(significant, digits, 0);
      std::memcpy(out, significant, static_cast<size_t>(count));
      out += count;
    } else {
      const int whole = exponent + 1;
      std::memcpy(out, significant, static_cast<size_t>(whole));
      out += whole;
      if (whole < digits) {
        *out++ = '.';
        const int count = TrimZeros(significant, digits, whole);
        std::memcpy(out, significant + whole, static_cast<size_t>(count - whole));
        out += count - whole;
      }
    }
    *out = '\0';
    return buffer;
  }

  *out++ = significant[0];
  *out++ = '.';
  const int count = TrimZeros(significant, digits, 1);
  std::memcpy(out, significant + 1, static_cast<size_t>(count - 1));
  out += count - 1;
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  int magnitude_exponent = std::abs(exponent);
  for (int i = kExponentWidth - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + magnitude_exponent % 10);
    magnitude_exponent /= 10;
  }
  out += kExponentWidth;
  *out = '\0';
  return buffer;
}

char* i64toa(int64_t value, char* buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  char* out = buffer;
  // Only base 10 is signed; other bases show the two's-complement bits, as the runtime does.
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (radix == 10 && value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;  // also right for the most negative value
  }
  char reversed[64];
  int count = 0;
  do {
    const int digit = static_cast<int>(magnitude % static_cast<uint64_t>(radix));
    reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= static_cast<uint64_t>(radix);
  } while (magnitude != 0);
  while (count > 0) *out++ = reversed[--count];
  *out = '\0';
  return buffer;
}

}  // namespace crt

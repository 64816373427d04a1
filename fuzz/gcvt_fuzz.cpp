// The "adlib_timer" number form (_gcvt with 10 significant digits) on arbitrary values,
// checked against a formatter of our own that works on the exact decimal expansion of the
// double, computed with big-integer arithmetic, and rounds it half up.
//
// Input: 4 bytes are a single-precision refresh rate widened to double (the field's own
// path), formatted with 10 digits; 8 bytes are a double, formatted with 10 digits; a 9th
// byte chooses 1 to 40 digits instead.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt_format.h"

namespace {

constexpr int kTimerDigits = 10;
constexpr uint32_t kLimbBase = 1000000000;  // base-10^9 limbs, least significant first

void MultiplySmall(std::vector<uint32_t>& limbs, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : limbs) {
    const uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
    limb = static_cast<uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
}

// The exact decimal digits of a finite, non-zero magnitude, and the power of ten of the
// first one. The double is mantissa x 2^exponent; for a negative exponent the digits are
// those of mantissa x 5^-exponent with the point moved -exponent places.
struct Decimal {
  std::string digits;
  int exponent;
};

Decimal ExactDecimal(double magnitude) {
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int field = static_cast<int>(bits >> 52 & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (field != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = field - 1075;
  }
  std::vector<uint32_t> limbs;
  for (uint64_t rest = mantissa; rest != 0; rest /= kLimbBase) {
    limbs.push_back(static_cast<uint32_t>(rest % kLimbBase));
  }
  int point_shift = 0;
  if (exponent >= 0) {
    for (int left = exponent; left > 0; left -= 29)
      MultiplySmall(limbs, 1u << (left < 29 ? left : 29));
  } else {
    point_shift = -exponent;
    for (int left = point_shift; left > 0; left -= 12) {
      uint32_t power = 1;
      for (int i = 0; i < (left < 12 ? left : 12); ++i) power *= 5;
      MultiplySmall(limbs, power);
    }
  }
  std::string digits = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    char limb[16];
    std::snprintf(limb, sizeof limb, "%09u", limbs[i]);
    digits += limb;
  }
  return {digits, static_cast<int>(digits.size()) - 1 - point_shift};
}

// `digits` significant digits, rounded half up; a carry out of the first digit moves the
// exponent.
Decimal RoundHalfUp(Decimal exact, int digits) {
  const bool up = static_cast<int>(exact.digits.size()) > digits && exact.digits[digits] >= '5';
  exact.digits.resize(static_cast<size_t>(digits), '0');
  if (up) {
    int i = digits - 1;
    while (i >= 0 && exact.digits[i] == '9') exact.digits[i--] = '0';
    if (i >= 0) {
      ++exact.digits[i];
    } else {
      exact.digits[0] = '1';
      ++exact.exponent;
    }
  }
  return exact;
}

std::string WithoutTrailingZeros(std::string text) {
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

// The documented form: fixed notation when the rounded value lies in [0.1, 10^digits), with
// trailing decimal zeros dropped and the point kept; exponential otherwise, with a signed
// three-digit exponent.
std::string ReferenceGcvt(double value, int digits) {
  if (value != value) return "nan";
  std::string out = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == HUGE_VAL) return out + "inf";
  if (magnitude == 0) return out + "0.";
  const Decimal rounded = RoundHalfUp(ExactDecimal(magnitude), digits);
  const int e = rounded.exponent;
  const std::string& d = rounded.digits;
  if (e >= -1 && e < digits) {
    if (e == -1) return out + "0." + WithoutTrailingZeros(d);
    out += d.substr(0, static_cast<size_t>(e) + 1);
    if (e + 1 < digits) out += "." + WithoutTrailingZeros(d.substr(static_cast<size_t>(e) + 1));
    return out;
  }
  char exponent[8];
  std::snprintf(exponent, sizeof exponent, "e%c%03d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return out + d[0] + "." + WithoutTrailingZeros(d.substr(1)) + exponent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double value;
  int digits = kTimerDigits;
  if (size == 4) {
    float refresh;
    std::memcpy(&refresh, data, sizeof refresh);
    value = refresh;
  } else if (size >= 8) {
    std::memcpy(&value, data, sizeof value);
    if (size >= 9) digits = 1 + data[8] % 40;
  } else {
    return 0;
  }

  // Exactly the documented room: a write past it leaves the allocation.
  const size_t room = static_cast<size_t>(digits) + 10;
  std::unique_ptr<char[]> buffer(new char[room]);
  std::memset(buffer.get(), 'x', room);
  const char* got = crt::gcvt(value, digits, buffer.get());
  if (got != buffer.get() || std::memchr(buffer.get(), '\0', room) == nullptr) {
    std::fprintf(stderr, "gcvt(%a, %d): no terminated text in its buffer\n", value, digits);
    std::abort();
  }
  const std::string want = ReferenceGcvt(value, digits);
  if (want != got) {
    std::fprintf(stderr, "gcvt(%a = %.17g, %d): got \"%s\", want \"%s\"\n", value, value, digits,
                 got, want.c_str());
    std::abort();
  }
  return 0;
}

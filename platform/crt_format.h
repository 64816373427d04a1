// The C runtime's number formatting, in the exact forms the Windows runtime produces.
#pragma once

#include <cstdint>

namespace crt {

// _gcvt: `value` with `digits` significant digits. Fixed notation for 0.1 <= |value| <
// 10^digits, rounded, trailing zeros of the decimals removed but the point kept ("70.",
// "0.5", "18.20000076"); otherwise exponential with a signed three-digit exponent
// ("5.e-002"). Writes into `buffer` (room for at least digits + 10 bytes) and returns it.
char* gcvt(double value, int digits, char* buffer);

// _i64toa: `value` in `radix` (2 to 36), a leading '-' only for negative values in base 10.
char* i64toa(int64_t value, char* buffer, int radix);

}  // namespace crt

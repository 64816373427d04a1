// The C runtime's number formatting, in the exact forms the Windows runtime produces.
#pragma once

#include <cstdint>

namespace crt {

// _gcvt: `value` with `digits` significant digits, rounded half up on its exact decimal
// expansion. Fixed notation when the rounded value lies in 0.1 <= |value| < 10^digits,
// trailing zeros of the decimals removed but the point kept ("70.", "0.5", "18.20000076"; a
// value with `digits` digits before the point has no point); otherwise exponential with up
// to digits - 1 decimals and a signed three-digit exponent ("5.e-002"). Zero is "0." ("-0."
// for negative zero); infinities and NaN, which have no digits, are "inf", "-inf" and "nan".
// `digits` below 1 counts as 1. Writes into `buffer` (room for at least digits + 10 bytes)
// and returns it.
char* gcvt(double value, int digits, char* buffer);

// _i64toa: `value` in `radix` (2 to 36, lower-case letters), a leading '-' only for negative
// values in base 10; other bases show the two's-complement bits. Room for 65 bytes is always
// enough. An unknown radix gives the empty text.
char* i64toa(int64_t value, char* buffer, int radix);

}  // namespace crt

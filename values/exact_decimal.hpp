// Exact leading decimal digits of a binary value, and the rounding rule of
// number text.
// The digits come from the value's binary significand and exponent with
// integer arithmetic only (128-bit products for the common magnitudes, a
// fixed-size big integer on the stack for the rest), never from the floating
// unit, so the text of a number depends on its value alone. Nothing here
// allocates. The rounding rule is the one shared by free-format and picture
// output: only the digit after the last kept one decides (five or more adds
// one, carrying leftwards), the digits beyond it are never looked at, and
// trailing zeros are dropped.
#pragma once

#include <cstdint>

#include "values/extended.hpp"

namespace dovrelt {

// The most significant digits a caller may keep.
inline constexpr int kMaxKeptDigits = 18;

// The first `count` significant digits of a value, truncated, and the digit
// after them.
struct TruncatedDigits {
  uint64_t leading = 0;  // the `count` digits as an integer (0 when count is 0)
  uint8_t count = 0;
  uint8_t next = 0;      // digit count + 1
  int32_t exponent = 0;  // decimal exponent of the first significant digit
};

// `magnitude` must be finite and greater than zero (any `Extended`, denormals
// included); `count` lies in 1..kMaxKeptDigits.
TruncatedDigits TruncateToDigits(Extended magnitude, int count);

// The same digits cut to their first `count` (0..digits.count): the digit that
// follows is taken from the longer string. Cutting to 0 keeps nothing and
// makes the first digit the deciding one.
TruncatedDigits ShortenDigits(const TruncatedDigits& digits, int count);

// A value rounded to at most `count` significant digits: the value is
// d1.d2d3... x 10^exponent. A count of 0 means the value rounded to zero.
struct DecimalDigits {
  char digits[kMaxKeptDigits] = {};  // ASCII '0'..'9', no trailing zeros
  uint8_t count = 0;
  int32_t exponent = 0;
};

// The rounding rule: digit count + 1 decides; a carry out of the first digit
// gives "1" one decade up; trailing zeros are removed.
DecimalDigits RoundDigits(const TruncatedDigits& truncated);

// TruncateToDigits then RoundDigits.
DecimalDigits RoundToSignificantDigits(Extended magnitude, int count);

// The value rounded at `places` decimal places by the same rule (the digit
// after the last place decides), for the usual magnitudes of fixed-point
// fields: `scaled` gets the rounded value times 10^places as an integer,
// the digits RoundDigits(ShortenDigits(TruncateToDigits(magnitude, 17),
// e + 1 + places)) stand for, whenever that keeps at most 17 digits; it is
// found with one 128-bit product and a shift instead of the decade search.
// `leadingExponent` gets the decimal exponent e of the first significant
// digit of `magnitude` when it is 1 or more, and -1 below 1. False, with
// nothing stored, when `places` is outside 0..19, the value is 2^64 or more,
// or more than 17 digits would be kept: the caller takes the general road.
// `magnitude` must be finite and greater than zero.
bool RoundAtDecimalPlaces(Extended magnitude, int places, uint64_t* scaled, int* leadingExponent);

// The decimal digits of `value` (no leading zeros; "0" for zero) at the end
// of `buffer` (kDecimalDigitsRoom bytes), so that they end at
// buffer + kDecimalDigitsRoom; returns their number.
inline constexpr int kDecimalDigitsRoom = 20;
int WriteDecimalDigitsRight(uint64_t value, char* buffer);

// 10^k for k in 0..19.
uint64_t PowerOfTen(int k);

}  // namespace dovrelt

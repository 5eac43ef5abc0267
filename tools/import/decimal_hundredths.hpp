// Decimal text to whole hundredths, exactly: GSI writes elevations with two
// decimals ("123.45", "-1.23", "-9999."), and a binary fraction cannot hold
// them, so they are read digit by digit into an integer.
#pragma once

#include <cstdint>
#include <string_view>

namespace dovrelt::import {

enum class DecimalKind {
  kValue,            // `hundredths` holds the value
  kOutOfRange,       // inf, nan, or beyond kMaxHundredths: no data
  kTooManyDecimals,  // a digit other than 0 after the hundredths
  kNotANumber,       // anything else: empty, junk, an exponent
};

struct Hundredths {
  DecimalKind kind = DecimalKind::kNotANumber;
  int64_t hundredths = 0;
};

// [+|-] digits [. digits], at least one digit; or [+|-] inf / infinity / nan
// in any case. No blanks; the caller trims.
Hundredths ParseHundredths(std::string_view text);

// The same result as ParseHundredths for every text, read in line for the
// form nearly every GSI value has, [-] 1 to 7 digits, a point and two
// digits (at most 9999999.99 m, inside the limit); any other text goes to
// ParseHundredths.
inline Hundredths ParseHundredthsQuick(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  bool negative = n != 0 && *p == '-';
  p += negative;
  n -= negative;
  if (n < 4 || n > 10 || p[n - 3] != '.') return ParseHundredths(text);
  auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  int64_t value = 0;
  for (size_t i = 0; i < n - 3; ++i) {
    unsigned d = digit(p[i]);
    if (d > 9) return ParseHundredths(text);
    value = value * 10 + d;
  }
  unsigned tens = digit(p[n - 2]), ones = digit(p[n - 1]);
  if (tens > 9 || ones > 9) return ParseHundredths(text);
  value = value * 100 + tens * 10 + ones;
  return {DecimalKind::kValue, negative ? -value : value};
}

// Rounding to tenths: tenths_rounding.hpp.

}  // namespace dovrelt::import

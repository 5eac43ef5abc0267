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

// Rounding to tenths: tenths_rounding.hpp.

}  // namespace dovrelt::import

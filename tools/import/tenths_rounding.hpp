// Elevations to the CD's tenths of a metre. The rule: round half away from
// zero, so 123.45 m is 1235 and -0.05 m is -1 (a depth rounds as the same
// height above the sea would). Done in integer arithmetic on the exact
// quotient num / den of hundredths, so a value that is exactly half way is
// never decided by the last bit of a floating-point number.
#pragma once

#include <cstdint>

namespace dovrelt::import {

// round(num / (10 × den)) half away from zero; den > 0. num / den is an
// elevation in hundredths of a metre.
inline int64_t TenthsOfHundredths(int64_t num, int64_t den) {
  // |num| / (10 den) + 1/2, floored: (2 |num| + 10 den) / (20 den).
  __int128 magnitude = num < 0 ? -static_cast<__int128>(num) : static_cast<__int128>(num);
  __int128 scale = static_cast<__int128>(den) * 10;
  __int128 tenths = (2 * magnitude + scale) / (2 * scale);
  return static_cast<int64_t>(num < 0 ? -tenths : tenths);
}

}  // namespace dovrelt::import

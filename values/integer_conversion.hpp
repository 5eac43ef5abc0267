// Conversions of an evaluated result to an integer, and the checked step of a
// 16-bit loop counter.
// Two rounding rules live here and must not be mixed up:
//  - a store into an integer variable (`AssignToInt16`, `AssignToInt32`)
//    rounds to nearest with ties to even: 2.5 -> 2, 3.5 -> 4;
//  - an integer argument or array subscript (`ToIntegerArgument`) adds or
//    subtracts 0.5 in the evaluation format and truncates: 2.5 -> 3.
// Out of range (and NaN) raises 6. All of these sit on per-cell paths, so
// they are inline here; only the raises are out of line.
#pragma once

#include <cstdint>

#include "values/extended.hpp"
#include "values/raise_sites.hpp"

namespace dovrelt {

// Raises 6 at `location`. Never returns.
[[noreturn]] void RaiseIntegerRange(uint32_t location);

namespace integer_detail {

// Stores a value known to fit after rounding, with the unit's rounding mode
// (nearest even). A C++ cast would switch the mode to truncation and back,
// which costs more than the rest of the conversion.
inline int32_t StoreRounded(Extended x) {
  int32_t v;
  asm("fistpl %0" : "=m"(v) : "t"(x) : "st");
  return v;
}

inline int64_t StoreRounded64(Extended x) {
  int64_t v;
  asm("fistpll %0" : "=m"(v) : "t"(x) : "st");
  return v;
}

}  // namespace integer_detail

// Store into an `Int16` variable. The range is tested on x itself: halves
// at the ends round to even, so -32768.5 still fits and 32767.5 does not.
// The unit rounds to nearest even on the store (its mode never changes).
inline int16_t AssignToInt16(Extended x) {
  // Written so that a NaN fails the test as well.
  if (!(x >= -32768.5L && x < 32767.5L)) [[unlikely]] RaiseIntegerRange(kAssignToInt16Location);
  return static_cast<int16_t>(integer_detail::StoreRounded(x));
}

// Store into an `Int32` variable.
inline int32_t AssignToInt32(Extended x) {
  if (!(x >= -2147483648.5L && x < 2147483647.5L)) [[unlikely]] RaiseIntegerRange(kAssignToInt32Location);
  return integer_detail::StoreRounded(x);
}

// An evaluated result used as an integer argument of a service or as an
// array subscript. The half is added in the evaluation format, so the largest
// double below 0.5 stays below 1 and gives 0.
inline int32_t ToIntegerArgument(Extended x) {
  Extended t = x;
  if (x > 0) {
    t = x + 0.5L;
  } else if (x < 0) {
    t = x - 0.5L;
  }
  // Truncation keeps everything strictly between these bounds in range.
  if (!(t > -2147483649.0L && t < 2147483648.0L)) [[unlikely]] RaiseIntegerRange(kToIntegerArgumentLocation);
  // Truncation: round to nearest, then step back toward zero if that went
  // away from it. The 64-bit store holds the one step beyond the range.
  int64_t v = integer_detail::StoreRounded64(t);
  const Extended back = static_cast<Extended>(v);
  if (t > 0 && back > t) {
    --v;
  } else if (t < 0 && back < t) {
    ++v;
  }
  return static_cast<int32_t>(v);
}

// The largest integral value not greater than x, in the evaluation format.
// Rounding to nearest and stepping down when that went up is exact: an
// integral value whose predecessor is not representable is already x itself.
inline Extended FloorValue(Extended x) {
  const Extended r = X87RoundInt(x);
  // A quiet comparison: a NaN passes through without raising a flag.
  return __builtin_isgreater(r, x) ? r - 1.0L : r;
}

// Advances a 16-bit loop counter by `step`. On overflow the counter keeps its
// old value and 6 is raised.
inline void AddInt16Checked(int16_t& counter, int16_t step) {
  const auto sum = static_cast<int16_t>(static_cast<uint16_t>(counter) + static_cast<uint16_t>(step));
  if ((step > 0 && sum < counter) || (step < 0 && sum > counter)) [[unlikely]] {
    RaiseIntegerRange(kAddInt16CheckedLocation);
  }
  counter = sum;
}

}  // namespace dovrelt

// The check that follows every floating operation and every store of a
// floating result.
// `CheckFloatStatus` reads and clears the accumulated exception flags of the
// floating unit and raises: invalid operation 5, else division by zero 11,
// else overflow 6. Underflow, denormal operands and inexact results pass
// silently. The test is inline (it runs after every step of the per-cell
// arithmetic); only the raise is out of line.
#pragma once

#include <cstdint>

#include "values/extended.hpp"
#include "values/raise_sites.hpp"

namespace dovrelt {

// The flags that end a statement; the others are ignored.
inline constexpr uint16_t kX87CheckedFlags = kX87Invalid | kX87ZeroDivide | kX87Overflow;

// Raises the error of the most important flag in `flags` (one of
// kX87CheckedFlags must be set). Never returns.
[[noreturn]] void RaiseFloatStatusError(uint16_t flags);

inline void CheckFloatStatus() {
  const uint16_t flags = ReadAndClearFloatFlags();
  if (flags & kX87CheckedFlags) [[unlikely]] RaiseFloatStatusError(flags);
}

// The compiler does not know that floating operations set flags: it may
// compute a value after the check that was meant to follow it, or drop a store
// whose result is never read. `CheckedResult(v)` makes the computation of `v`
// happen before the flags are read, and every use of its result after:
//
//   const double e_l = CheckedResult(static_cast<double>(dh / dx));
//
// The store (the conversion to the variable's kind) is inside the argument so
// that its rounding, and the overflow it may cause, is part of the check.
inline Extended CheckedResult(Extended value) {
  asm volatile("" : "+t"(value));
  CheckFloatStatus();
  asm volatile("" : "+t"(value));
  return value;
}

inline double CheckedResult(double value) {
  asm volatile("" : "+x"(value));
  CheckFloatStatus();
  asm volatile("" : "+x"(value));
  return value;
}

inline float CheckedResult(float value) {
  asm volatile("" : "+x"(value));
  CheckFloatStatus();
  asm volatile("" : "+x"(value));
  return value;
}

}  // namespace dovrelt

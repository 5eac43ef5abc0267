// x raised to the power y in the evaluation format.
// The result is the one the floating unit gives for 2^(y * log2 |x|) done
// step by step (fyl2x, frndint, f2xm1, fscale), also for squares: the
// program's results depend on those bits, so no library pow and no shortcut
// by multiplication is taken. A negative x with a non-integral y yields a
// result that overflows, so the check after it raises 6.
#pragma once

#include "values/extended.hpp"

namespace dovrelt {

// 0^0 = 1 and x^0 = 1; 0^y = 0 for every other y, negative ones included
// (no division by zero).
Extended PowerValue(Extended x, Extended y);

}  // namespace dovrelt

// Powers the x87 way: 2^(y * log2 |x|), with the sign rule for negative x.
#include "values/power_value.hpp"

namespace dovrelt {
namespace {

bool IsIntegral(Extended v) { return X87RoundInt(v) == v; }

// Called for integral y only. Halving is exact, and every integral value of
// 2^64 and above is even, which the halved value then shows as well.
bool IsOdd(Extended integral) { return !IsIntegral(integral * 0.5L); }

// Far beyond the exponent range of the evaluation format.
constexpr Extended kOverflowingScale = 65536.0L;

}  // namespace

Extended PowerValue(Extended x, Extended y) {
  if (y == 0) return 1.0L;
  if (x == 0) return 0.0L;

  const Extended exponent = X87Yl2x(x < 0 ? -x : x, y);  // y * log2 |x|
  const Extended whole = X87RoundInt(exponent);          // nearest: fraction in -1/2..1/2
  const Extended fraction = exponent - whole;
  const Extended result = X87Scale(X87F2xm1(fraction) + 1.0L, whole);

  if (x < 0) {
    if (!IsIntegral(y)) {
      // There is no real result. Scaling far past the largest exponent sets
      // the overflow flag, which the next check turns into error 6.
      return X87Scale(1.0L, kOverflowingScale);
    }
    if (IsOdd(y)) return -result;
  }
  return result;
}

}  // namespace dovrelt

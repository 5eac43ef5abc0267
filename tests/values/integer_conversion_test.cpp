// Integer stores round to nearest even, integer arguments round halves away
// from zero in the evaluation format; both check their range.
#include "values/integer_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
// The largest double below 0.5.
constexpr Extended kBelowHalf = 0.49999999999999994;

// One row type serves all three integer conversions: `expected` is 64 bits wide so that it holds
// 16-bit and 32-bit results alike. When `raises` is true the loops never read `expected`, and the
// rows put 0 there.
struct Conversion {
  Extended x;
  bool raises;
  int64_t expected;
};

// The value is rounded first and the rounded value is checked. 32767.4 becomes 32767 and fits,
// while 32767.5 is a tie that goes to the even 32768 and raises. The accepted range is therefore
// lopsided: -32768.5 still passes, its positive counterpart 32767.5 does not.
TEST(AssignToInt16, NearestEvenThenRange) {
  const Conversion cases[] = {
      {2.5L, false, 2},          {3.5L, false, 4},          {-2.5L, false, -2},       {-0.5L, false, 0},
      {2.5000000001L, false, 3}, {32767.4L, false, 32767},  {32767.5L, true, 0},      {-32768.4L, false, -32768},
      {-32768.5L, false, -32768},  // ties to the even -32768
      {-32769.5L, true, 0},      {1e10L, true, 0},          {kNaN, true, 0},          {-kInf, true, 0},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    if (c.raises) {
      EXPECT_RAISES(error_code::kOverflow, 0xF701, AssignToInt16(c.x));
    } else {
      EXPECT_EQ(c.expected, AssignToInt16(c.x));
    }
  }
}

TEST(AssignToInt32, NearestEvenThenRange) {
  const Conversion cases[] = {
      {2147483646.5L, false, 2147483646}, {2147483647.4L, false, 2147483647},  {2147483647.5L, true, 0},
      {-2147483648.5L, false, -2147483648LL}, {-2147483649.0L, true, 0},       {70000.5L, false, 70000},
      {kNaN, true, 0},                     {kInf, true, 0},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    if (c.raises) {
      EXPECT_RAISES(error_code::kOverflow, 0xF801, AssignToInt32(c.x));
    } else {
      EXPECT_EQ(c.expected, AssignToInt32(c.x));
    }
  }
}

// Half is added with the sign of the value, then the fraction is cut off, and the range check sees
// that result. So -2147483648.5 becomes -2147483649 and raises, although AssignToInt32 accepts the
// same value.
TEST(ToIntegerArgument, HalvesAwayFromZeroInTheEvaluationFormat) {
  const Conversion cases[] = {
      {2.5L, false, 3},
      {-2.5L, false, -3},
      {3.5L, false, 4},
      {2.4999L, false, 2},
      {-2.4999L, false, -2},
      {2.7L, false, 3},
      {-2.7L, false, -3},
      {0, false, 0},
      {-0.0L, false, 0},
      // In double arithmetic x + 0.5 would round up to 1.
      {kBelowHalf, false, 0},
      {-kBelowHalf, false, 0},
      // Just below 1/2 in the evaluation format: x + 0.5 is a tie there and
      // rounds to 1 before the truncation.
      {0.5L - 0x1p-65L, false, 1},
      {-(0.5L - 0x1p-65L), false, -1},
      {2147483647.4L, false, 2147483647},
      {2147483647.5L, true, 0},
      {-2147483648.4L, false, -2147483648LL},
      {-2147483648.5L, true, 0},
      {1e30L, true, 0},
      {kNaN, true, 0},
  };
  for (const Conversion& c : cases) {
    // The trace narrows to double, so the rows just below 1/2 in the evaluation format show up as
    // 0.5 and -0.5.
    SCOPED_TRACE(static_cast<double>(c.x));
    if (c.raises) {
      EXPECT_RAISES(error_code::kOverflow, 0xE401, ToIntegerArgument(c.x));
    } else {
      EXPECT_EQ(c.expected, ToIntegerArgument(c.x));
    }
  }
}

// The result stays in the evaluation format, so there is no integer range to exceed: 1e30 and
// minus infinity come back unchanged. 2^62 + 1/2 needs all 64 significand bits, so a detour
// through double would lose its half.
TEST(FloorValue, TowardMinusInfinity) {
  const Extended tiny = std::numeric_limits<Extended>::denorm_min();
  const Extended cases[][2] = {
      {-0.5L, -1}, {2.7L, 2},   {-2.3L, -3},         {2.5L, 2},   {3.5L, 3}, {0.5L, 0}, {-3.0L, -3},
      {tiny, 0},   {-tiny, -1}, {4611686018427387904.5L, 4611686018427387904.0L},  // 2^62 + 1/2
      {1e30L, 1e30L},  {-kInf, -kInf},
  };
  for (const auto& c : cases) EXPECT_EQ(c[1], FloorValue(c[0])) << static_cast<double>(c[0]);

  // These two need their own checks: EXPECT_EQ takes -0.0 and 0.0 as equal, and NaN never equals
  // itself.
  EXPECT_TRUE(std::signbit(FloorValue(-0.0L)));
  EXPECT_TRUE(std::isnan(FloorValue(kNaN)));
}

TEST(AddInt16Checked, OverflowRaisesAndKeepsTheCounter) {
  struct Step {
    int16_t counter, step;
    bool raises;
    int16_t expected;
  };
  const Step cases[] = {
      {32766, 1, false, 32767},   {32767, 1, true, 32767},      {-32767, -1, false, -32768},
      {-32768, -1, true, -32768}, {32000, 1000, true, 32000},   {-5, 10, false, 5},
      {7, 0, false, 7},           {-32768, 32767, false, -1},   {32767, -32768, false, -1},
  };
  for (const Step& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.counter << " + " << c.step);
    // The sum is written back into the first argument, so each row works on a copy.
    int16_t counter = c.counter;
    if (c.raises) {
      EXPECT_RAISES(error_code::kOverflow, 0xE701, AddInt16Checked(counter, c.step));
    } else {
      AddInt16Checked(counter, c.step);
    }
    // Checked after a raise as well: 32000 + 1000 must leave 32000, not a wrapped sum.
    EXPECT_EQ(c.expected, counter);
  }
}

}  // namespace
}  // namespace dovrelt

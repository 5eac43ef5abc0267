// The x87 wrappers: operand order and results that are exact by construction,
// the start state of the unit, and the flags of both units.
#include "values/extended.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace dovrelt {
namespace {

// Values from memory, so that nothing is folded at compile time.
Extended Load(Extended v) {
  volatile Extended slot = v;
  return slot;
}

// Within `units` units of the last place of the evaluation format at `expected`.
::testing::AssertionResult Close(Extended expected, Extended actual, int units) {
  const Extended tolerance = units * std::ldexp(std::fabs(expected), -63);
  if (std::fabs(expected - actual) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

struct BinaryCase {
  const char* name;
  Extended (*op)(Extended, Extended);
  Extended a, b, expected;
};

TEST(X87Primitives, ExactResultsShowOperandOrder) {
  const BinaryCase cases[] = {
      {"Yl2x: 3 * log2 8", &X87Yl2x, 8, 3, 9},
      {"Yl2x: 0.5 * log2 2", &X87Yl2x, 2, 0.5L, 0.5L},
      {"Yl2x: -2 * log2 0.25", &X87Yl2x, 0.25L, -2, 4},
      {"Scale: 3 * 2^4", &X87Scale, 3, 4, 48},
      {"Scale truncates the scale: 1 * 2^trunc(-1.7)", &X87Scale, 1, -1.7L, 0.5L},
      {"Scale truncates the scale: 1 * 2^trunc(2.9)", &X87Scale, 1, 2.9L, 4},
  };
  for (const BinaryCase& c : cases) {
    EXPECT_EQ(c.expected, c.op(Load(c.a), Load(c.b))) << c.name;
  }
}

TEST(X87Primitives, RoundIntIsNearestEvenAndF2xm1IsExactAtItsEnds) {
  const Extended round[][2] = {{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-0.5L, 0}, {0.5000000001L, 1}, {-7.2L, -7}};
  for (const auto& c : round) EXPECT_EQ(c[1], X87RoundInt(Load(c[0]))) << static_cast<double>(c[0]);

  EXPECT_EQ(1.0L, X87F2xm1(Load(1)));
  EXPECT_EQ(-0.5L, X87F2xm1(Load(-1)));
  EXPECT_EQ(0.0L, X87F2xm1(Load(0)));
  // 2^0.5 - 1 to within one unit of the evaluation format.
  EXPECT_TRUE(Close(std::sqrt(2.0L) - 1, X87F2xm1(Load(0.5L)), 2));
}

TEST(X87Primitives, SqrtAndTrigonometry) {
  EXPECT_EQ(1.5L, X87Sqrt(Load(2.25L)));
  EXPECT_EQ(0.0L, X87Sin(Load(0)));
  EXPECT_EQ(1.0L, X87Cos(Load(0)));
  const Extended quarterPi = 0.785398163397448309615660845819875721L;
  EXPECT_TRUE(Close(quarterPi, X87Atan(Load(1)), 1));
  EXPECT_TRUE(Close(-quarterPi, X87Atan(Load(-1)), 1));
  EXPECT_TRUE(Close(0.5L, X87Sin(Load(quarterPi * 2 / 3)), 4));
  EXPECT_TRUE(Close(0.5L, X87Cos(Load(quarterPi * 4 / 3)), 4));
}

TEST(X87Primitives, ResetGivesTheStartStateAndFlagsOfBothUnitsAreRead) {
  uint16_t towardZero = 0x0C7F;
  asm volatile("fldcw %0" : : "m"(towardZero));
  ResetFloatUnit();
  EXPECT_EQ(kX87StartControlWord, ReadFloatControlWord());

  volatile double zero = 0;
  volatile double sseQuotient = 1 / zero;  // done by the SSE unit
  (void)sseQuotient;
  EXPECT_EQ(kX87ZeroDivide, ReadAndClearFloatFlags() & kX87ZeroDivide);

  volatile Extended x87Result = X87Sqrt(Load(-1));
  (void)x87Result;
  EXPECT_EQ(kX87Invalid, ReadAndClearFloatFlags() & kX87Invalid);
  EXPECT_EQ(0, ReadAndClearFloatFlags() & (kX87Invalid | kX87ZeroDivide | kX87Overflow));
}

}  // namespace
}  // namespace dovrelt

// Powers: the special rules for 0 and 1, the sign rule for negative bases,
// and bit-for-bit agreement with the floating unit's own instruction sequence.
#include "values/power_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"
#include "values/float_status.hpp"

namespace dovrelt {
namespace {

Extended Load(Extended v) {
  volatile Extended slot = v;
  return slot;
}

// 2^(y * log2 b) for b > 0, as one block of x87 code: the sequence the
// results have to match, written independently of the code under test.
Extended X87PowerSequence(Extended b, Extended y) {
  Extended r;
  asm("fyl2x\n\t"              // t = y * log2 b
      "fld %%st(0)\n\t"        // t, t
      "frndint\n\t"            // n, t
      "fxch %%st(1)\n\t"       // t, n
      "fsub %%st(1), %%st\n\t" // t - n, n
      "f2xm1\n\t"              // 2^(t-n) - 1, n
      "fld1\n\t"
      "faddp\n\t"              // 2^(t-n), n
      "fscale\n\t"             // 2^(t-n) * 2^n, n
      "fstp %%st(1)"
      : "=t"(r)
      : "0"(b), "u"(y)
      : "st(1)");
  return r;
}

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(PowerValue, ZeroAndOneRules) {
  const Extended cases[][3] = {
      {0, 0, 1}, {5, 0, 1}, {-5, 0, 1}, {0, -1, 0}, {0, 2, 0}, {0, 1.5L, 0}, {1, 123.25L, 1}, {1, -7, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c[2], CheckedResult(PowerValue(Load(c[0]), Load(c[1]))))
        << static_cast<double>(c[0]) << " ^ " << static_cast<double>(c[1]);
  }
}

TEST(PowerValue, ExactWhereTheSequenceIsExact) {
  // Powers of two make y * log2 |x| integral, so the fraction is 0.
  const Extended cases[][3] = {
      {-2, 3, -8}, {-2, 2, 4}, {2, 10, 1024}, {-2, -1, -0.5L}, {4, 1.5L, 8}, {0.25L, 1.5L, 0.125L},
      {-0.5L, 4, 0.0625L}, {2, 100, 1267650600228229401496703205376.0L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c[2], CheckedResult(PowerValue(Load(c[0]), Load(c[1]))))
        << static_cast<double>(c[0]) << " ^ " << static_cast<double>(c[1]);
  }
}

TEST(PowerValue, NegativeBaseWithFractionalExponentOverflowsAtTheCheck) {
  EXPECT_RAISES(error_code::kOverflow, 0xE003, CheckedResult(static_cast<double>(PowerValue(Load(-8), Load(1.0L / 3)))));
  EXPECT_RAISES(error_code::kOverflow, 0xE003, CheckedResult(PowerValue(Load(-0.5L), Load(1.5L))));
}

// Elevation differences and similar single-precision operands (exactly
// representable, so x * x is exact in the evaluation format), and the kind
// of base the 1.5 power gets.
const float kSquareBases[] = {0.1f, 3.7f, 12.5f, 7.3f, 123.4f, 1234.5f, 0.003f, 999.9f, 17.0f, 3.0f, 2.2f, 45.6f};
const double kPowerOneAndAHalfBases[] = {0.99330562, 0.9966, 0.5, 2.0, 10.0, 0.123456789, 3.0, 1.0005};

TEST(PowerValue, SquaresAreTheInstructionSequenceNotTheProduct) {
  int differFromProduct = 0;
  for (float f : kSquareBases) {
    for (Extended x : {Extended{f}, -Extended{f}}) {
      const Extended expected = X87PowerSequence(std::fabs(x), 2);
      const Extended got = PowerValue(Load(x), Load(2));
      EXPECT_TRUE(SameBits(expected, got)) << static_cast<double>(x) << ": " << got << " vs " << expected;
      // Close to the exact square all the same.
      const Extended exact = x * x;
      EXPECT_LE(std::fabs(got - exact), exact * 0x1p-60L) << static_cast<double>(x);
      if (got != exact) ++differFromProduct;
    }
  }
  // The inputs include squares where the sequence misses the exact product,
  // so a multiplication in place of the sequence would fail above.
  EXPECT_GT(differFromProduct, 0);
}

TEST(PowerValue, OneAndAHalfIsTheInstructionSequence) {
  int differFromLibrary = 0;
  for (double b : kPowerOneAndAHalfBases) {
    const Extended expected = X87PowerSequence(b, 1.5L);
    const Extended got = PowerValue(Load(b), Load(1.5L));
    EXPECT_TRUE(SameBits(expected, got)) << b << ": " << got << " vs " << expected;
    EXPECT_LE(std::fabs(got - Extended{b} * std::sqrt(Extended{b})), got * 0x1p-60L) << b;
    if (got != std::pow(Extended{b}, 1.5L)) ++differFromLibrary;
  }
  // The C library takes another route and differs in the last bits for some
  // of these; that is why it is not used.
  EXPECT_GT(differFromLibrary, 0);
}

}  // namespace
}  // namespace dovrelt

// The check after floating operations and stores: which flag raises what,
// and that the wide exponent range of the evaluation format only matters at
// the store.
#include "values/float_status.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

// Operands come from memory, so that nothing is folded at compile time.
Extended Load(Extended v) {
  volatile Extended slot = v;
  return slot;
}

struct RaiseCase {
  const char* name;
  void (*statement)();
  uint16_t code;
  uint32_t location;
};

const RaiseCase kRaises[] = {
    {"0/0", [] { CheckedResult(Load(0) / Load(0)); }, error_code::kBadArgument, 0xE001},
    {"1/0", [] { CheckedResult(Load(1) / Load(0)); }, error_code::kDivisionByZero, 0xE002},
    {"-1/0", [] { CheckedResult(Load(-1) / Load(0)); }, error_code::kDivisionByZero, 0xE002},
    {"sqrt(-1)", [] { CheckedResult(X87Sqrt(Load(-1))); }, error_code::kBadArgument, 0xE001},
    {"inf - inf", [] { CheckedResult(Load(INFINITY) - Load(INFINITY)); }, error_code::kBadArgument, 0xE001},
    {"1e300 * 1e300 stored to Double", [] { CheckedResult(static_cast<double>(Load(1e300) * Load(1e300))); }, 6,
     0xE003},
    {"1e20 * 1e20 stored to Single", [] { CheckedResult(static_cast<float>(Load(1e20) * Load(1e20))); }, error_code::kOverflow, 0xE003},
    {"overflow of the evaluation format itself",
     [] { CheckedResult(Load(1e4000L) * Load(1e4000L)); }, error_code::kOverflow, 0xE003},
    // Flags accumulate until a check; the most important one wins.
    {"invalid before division by zero",
     [] {
       volatile Extended q = Load(1) / Load(0);
       volatile Extended n = Load(0) / Load(0);
       (void)q, (void)n;
       CheckFloatStatus();
     },
     5, 0xE001},
    {"division by zero before overflow",
     [] {
       volatile double big = static_cast<double>(Load(1e300) * Load(1e300));
       volatile Extended q = Load(1) / Load(0);
       (void)big, (void)q;
       CheckFloatStatus();
     },
     11, 0xE002},
};

TEST(CheckFloatStatus, RaisesByFlag) {
  for (const RaiseCase& c : kRaises) {
    SCOPED_TRACE(c.name);
    EXPECT_RAISES(c.code, c.location, c.statement());
  }
}

TEST(CheckFloatStatus, WideIntermediateComesBackIntoRangeBeforeTheStore) {
  const Extended wide = CheckedResult(Load(1e200) * Load(1e200));  // 1e400: fine in the evaluation format
  EXPECT_DOUBLE_EQ(1e100, CheckedResult(static_cast<double>(wide / Load(1e300))));
  // The same with exact operands: 2^1200 lies beyond the double range.
  const Extended exact = CheckedResult(Load(0x1p600L) * Load(0x1p600L));
  EXPECT_EQ(0x1p500, CheckedResult(static_cast<double>(exact / Load(0x1p700L))));
}

TEST(CheckFloatStatus, UnderflowDenormalAndInexactAreIgnored) {
  EXPECT_EQ(0.0, CheckedResult(static_cast<double>(Load(1e-300) * Load(1e-300))));
  const double denormal = CheckedResult(static_cast<double>(Load(1e-300) * Load(1e-10)));
  EXPECT_EQ(FP_SUBNORMAL, std::fpclassify(denormal));
  EXPECT_EQ(denormal * 2, CheckedResult(static_cast<double>(Load(denormal) * 2)));  // denormal operand
  EXPECT_EQ(static_cast<float>(1.0L / 3), CheckedResult(static_cast<float>(Load(1) / Load(3))));
}

TEST(CheckFloatStatus, ClearsTheFlagsItIgnores) {
  CheckedResult(static_cast<double>(Load(1e-300) * Load(1e-300)));
  EXPECT_EQ(0, ReadAndClearFloatFlags());
}

}  // namespace
}  // namespace dovrelt

/*
 * Covers the three outcomes of RaiseRuntimeError: an exception whose code and location
 * EXPECT_RAISES can check, a plain return for code zero, and SuppressedRaise when an installed
 * handler returns.
 */
#include "values/runtime_error.hpp"

#include <gtest/gtest.h>

#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "values/error_codes.hpp"
#include "values/extended.hpp"

namespace dovrelt {
namespace {

TEST(RaiseRuntimeError, DefaultHandlerLetsTestsReadCodeAndLocation) {
  EXPECT_RAISES(error_code::kFileNotFound, 0x8603, RaiseRuntimeError(error_code::kFileNotFound, 0x8603));
}

// The control word is first moved off its start value, so the later equality shows that the call
// itself restored it.
TEST(RaiseRuntimeError, CodeZeroReturnsAfterResettingTheFloatUnit) {
  uint16_t odd = 0x0C7F;  // round toward zero
  asm volatile("fldcw %0" : : "m"(odd));
  RaiseRuntimeError(0, 0x1234);
  EXPECT_EQ(kX87StartControlWord, ReadFloatControlWord());
  EXPECT_EQ(0x1234u, LastRaisedError().location);
}

void Decline(const RuntimeError&) {}

// The fixture's reset puts the default handler back.
class DeclinedRaise : public testing_support::FreshState {};

TEST_F(DeclinedRaise, AbandonsTheStatement) {
  SetRaiseHandler(&Decline);
  bool continued = false;
  EXPECT_THROW(
      {
        RaiseRuntimeError(error_code::kBadArgument, 0x9901);
        continued = true;
      },
      SuppressedRaise);
  EXPECT_FALSE(continued);
}

}  // namespace
}  // namespace dovrelt

// Asserting that a statement raises a given runtime error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "values/runtime_error.hpp"

namespace dovrelt::testing_support {

// Runs `body` and checks that it raises `code` at `location`.
template <class Body>
::testing::AssertionResult Raises(uint16_t code, uint32_t location, Body&& body) {
  try {
    body();
  } catch (const RaisedError& e) {
    if (e.code() == code && e.location() == location) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "raised " << e.code() << " at 0x" << std::hex << e.location()
                                         << ", expected " << std::dec << code << " at 0x" << std::hex << location;
  }
  return ::testing::AssertionFailure() << "nothing raised, expected " << code << " at 0x" << std::hex << location;
}

}  // namespace dovrelt::testing_support

#define EXPECT_RAISES(code, location, ...) \
  EXPECT_TRUE(::dovrelt::testing_support::Raises((code), (location), [&] { __VA_ARGS__; }))

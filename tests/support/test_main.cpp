// Test entry: every test program starts with the floating unit in its start state.
#include <gtest/gtest.h>

#include "values/extended.hpp"

int main(int argc, char** argv) {
  dovrelt::ResetFloatUnit();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

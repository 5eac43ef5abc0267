// The fixture that every test touching the runtime's state derives from: it
// starts from the state of a process just started and leaves it so, through
// the one reset of every layer (channels closed, string stack empty, raise
// handler, storage sources, services, routines and presenters back to their
// defaults, and the platform's state: its own file system, the drive table
// and the store's place read afresh, on Windows the file calls the system's).
// A test that changes one of them leaves it to this reset.
//
// The reset is made in the constructor, before the derived fixture's members
// (doubles that install themselves) exist, and again in TearDown, while they
// still do (files closed before their scratch folder goes). A derived
// TearDown calls FreshState::TearDown last.
#pragma once

#include <gtest/gtest.h>

#include "run/run_control.hpp"

namespace dovrelt::testing_support {

class FreshState : public ::testing::Test {
 protected:
  FreshState() { ResetAllState(StateReset::Everything); }
  void TearDown() override { ResetAllState(StateReset::Everything); }
};

}  // namespace dovrelt::testing_support

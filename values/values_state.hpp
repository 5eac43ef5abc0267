// The state the values layer keeps between calls, listed in one place, and
// its one reset.
//
//   state                         owner                   kind
//   the string stack              string_stack.cpp        run value
//   the last raised error         runtime_error.cpp       run value
//   the string space's pools      string_space.cpp        cache (kept: blocks to reuse)
//   the raise handler             runtime_error.cpp       binding (start-up, tests)
//   the string space's source     string_space.cpp        binding (tests)
//   the array storage source      numeric_array.cpp       binding (tests)
//
// A run value belongs to one run and starts fresh with the next; a binding is
// installed by start-up or a test and outlives runs.
//
// The state itself is one struct, `ValuesState` (values_state_data.hpp);
// each owner reaches only its own member.
#pragma once

#include <cstdint>

namespace dovrelt {

enum class StateReset : uint8_t {
  RunValues,   // what a new run starts from; bindings stay as installed
  Everything,  // run values and bindings: the state of a process just started
};

void ResetValuesState(StateReset what);

}  // namespace dovrelt

// The values layer's reset.
#include "values/values_state.hpp"

#include "values/numeric_array.hpp"
#include "values/runtime_error.hpp"
#include "values/string_space.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {

void ResetValuesState(StateReset what) {
  EmptyStringStack();
  ForgetLastRaisedError();
  // With RunValues the reset ends here, so the installed handler and sources carry over.
  if (what == StateReset::Everything) {
    // Null selects the defaults: raises throw `RaisedError`, and both sources fall back to system
    // memory.
    SetRaiseHandler(nullptr);
    SetStringSpaceSource(nullptr);
    SetArrayStorageSource(nullptr);
  }
}

}  // namespace dovrelt

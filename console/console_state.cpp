// The console layer's reset.
#include "console/console_state.hpp"

#include "console/break_request.hpp"
#include "console/run_seams.hpp"

namespace dovrelt {

void ResetConsoleState(StateReset what) {
  if (what != StateReset::Everything) return;
  BreakRequest = 0;
  SetBreakProcedureRoutine(nullptr);
  SetWindowGoneRoutine(nullptr);
}

}  // namespace dovrelt

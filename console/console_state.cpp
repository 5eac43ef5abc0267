// The console layer's reset.
#include "console/console_state.hpp"

#include "console/break_request.hpp"
#include "console/console_state_data.hpp"

namespace dovrelt {

// Clears the pending break and both routines for Everything alone; currentWindow stays, since the
// window's destructor clears it.
void ResetConsoleState(StateReset what) {
  if (what != StateReset::Everything) return;
  BreakRequest = 0;
  g_consoleState.breakProcedure = nullptr;
  g_consoleState.windowGone = nullptr;
}

}  // namespace dovrelt

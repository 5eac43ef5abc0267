// The two ways the console ends the run, as installed by the run control.
#include "console/run_seams.hpp"

#include "console/console_state_data.hpp"

namespace dovrelt {
namespace {

BreakProcedureRoutine& g_breakProcedure = g_consoleState.breakProcedure;
WindowGoneRoutine& g_windowGone = g_consoleState.windowGone;

}  // namespace

BreakProcedureRoutine SetBreakProcedureRoutine(BreakProcedureRoutine routine) {
  BreakProcedureRoutine old = g_breakProcedure;
  g_breakProcedure = routine;
  return old;
}

WindowGoneRoutine SetWindowGoneRoutine(WindowGoneRoutine routine) {
  WindowGoneRoutine old = g_windowGone;
  g_windowGone = routine;
  return old;
}

void CallBreakProcedure() {
  if (g_breakProcedure) g_breakProcedure();
  throw BreakProcedureCalled{};
}

void CallEndRunWindowGone() {
  if (g_windowGone) g_windowGone();
  throw WindowGoneEndCalled{};
}

}  // namespace dovrelt

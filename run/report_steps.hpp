// Steps that the break report, the error report and the termination sequence
// share: a service call whose raise is declined, and whether the console can
// take a report at all. Internal to run/.
#pragma once

#include "run/run_services.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {

// Runs `step`; a raise that its handler declines (an error already being
// reported, the run ending) abandons only this step, so the report or the
// termination goes on with the next one.
template <class Step>
void IgnoringDeclinedRaise(Step&& step) {
  try {
    step();
  } catch (const SuppressedRaise&) {
  }
}

// Whether the report goes to the console window (written there, then a key
// awaited) rather than into a message box.
inline bool ConsoleIsUp(const RunServices& services) {
  return services.consoleExists && services.consoleExists() && services.consoleWrite && services.waitForAnyKey;
}

}  // namespace dovrelt

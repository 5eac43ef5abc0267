// The state the console layer keeps between calls, listed in one place, and
// its one reset (kinds as in values/values_state.hpp).
//
//   state                                  owner                kind
//   the break request                      break_request.hpp    binding-like: set by the break signal
//                                                               at any time, so a new run keeps one
//                                                               that is pending; cleared by Everything
//   the break and window-gone routines     run_seams.cpp        binding (start-up)
//   the current console window             console_window.cpp   the window's own: set while it lives
//
// Everything else of the console (screen buffer, key queue, line editor)
// belongs to a `ConsoleWindow` object and goes with it.
#pragma once

#include "values/values_state.hpp"

namespace dovrelt {

void ResetConsoleState(StateReset what);

}  // namespace dovrelt

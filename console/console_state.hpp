// The state the console layer keeps between calls, listed in one place, and
// its one reset (kinds as in values/values_state.hpp).
//
//   state                                  owner                kind
//   the break and window-gone routines     run_seams.cpp        binding (start-up)
//   the current console window             console_window.cpp   the window's own: set while it lives
//
// They live in one struct, `ConsoleState` (console_state_data.hpp). Outside it, because the
// break signal's handler writes it at any time: the break request
// (break_request.hpp), a `sig_atomic_t` on its own; a new run keeps one that
// is pending, and Everything clears it.
//
// Everything else of the console (screen buffer, key queue, line editor)
// belongs to a `ConsoleWindow` object and goes with it.
#pragma once

#include "values/values_state.hpp"

namespace dovrelt {

void ResetConsoleState(StateReset what);

}  // namespace dovrelt

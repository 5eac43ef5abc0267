// The console layer's state, as one struct (listed, with its kinds, in
// console_state.hpp). A leaf: the owners include it, it includes none of them.
#pragma once

namespace dovrelt {

class ConsoleWindow;

struct ConsoleState {
  void (*breakProcedure)();     // `BreakProcedureRoutine`
  void (*windowGone)();         // `WindowGoneRoutine`
  ConsoleWindow* currentWindow;  // set while a window lives
};

inline constinit ConsoleState g_consoleState{};

}  // namespace dovrelt

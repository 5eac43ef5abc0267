// Where the console hands the run back to the run control. Neither returns:
// - the break procedure, when the line editor reads the Ctrl+C code 3;
// - the end of the run after the window went away during a wait for a key
//   (and, through `ConsolePort::EndRunWindowGone`, after a line input that
//   found the window gone).
// The run control installs its routines at start-up. Until then the defaults
// throw the exceptions below, so a test can see which way the run would end.
#pragma once

#include <exception>

namespace dovrelt {

struct BreakProcedureCalled : std::exception {
  const char* what() const noexcept override { return "break procedure called"; }
};

struct WindowGoneEndCalled : std::exception {
  const char* what() const noexcept override { return "run ended: window gone"; }
};

// A routine must not return; if it does, the default's exception is thrown.
using BreakProcedureRoutine = void (*)();
using WindowGoneRoutine = void (*)();

// Install a routine and return the previous one; nullptr puts the default back.
BreakProcedureRoutine SetBreakProcedureRoutine(BreakProcedureRoutine routine);
WindowGoneRoutine SetWindowGoneRoutine(WindowGoneRoutine routine);

[[noreturn]] void CallBreakProcedure();
[[noreturn]] void CallEndRunWindowGone();

}  // namespace dovrelt

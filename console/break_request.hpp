// The `BreakRequest`: set when Ctrl+C reaches the console (the key, or the
// break signal of the plain stream), tested and cleared by the statement
// hook, which then runs the break procedure at a safe point.
//
// A plain flag of the type a signal handler may set; the statement hook's
// test is one load.
#pragma once

#include <csignal>

namespace dovrelt {

// Signal-path state: the break signal sets it at any moment, so it stays a
// flag of its own, outside `ConsoleState` and its reset.
inline volatile std::sig_atomic_t BreakRequest = 0;

inline void SetBreakRequest() noexcept { BreakRequest = 1; }

inline bool BreakRequestPending() noexcept { return BreakRequest != 0; }

// True, and the request cleared, when a break was pending.
inline bool TakeBreakRequest() noexcept {
  if (BreakRequest == 0) return false;
  BreakRequest = 0;
  return true;
}

}  // namespace dovrelt

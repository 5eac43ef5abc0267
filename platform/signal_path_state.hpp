// Signal-path state of the code both systems share: the console's signal
// flags with the break flag they also set, and the processor-exception
// report's routines with their once-only guard. A signal handler (or the
// Windows console's control handler, on a thread of its own) and the crash
// path read and write them at any moment, so they are one plain, constant-
// initialised struct, ready before any static constructor, outside the
// platform's state and its reset. Each system's side has its own part
// (posix/posix_signal_path_state.hpp, windows/windows_signal_path_state.hpp).
#pragma once

#include <atomic>
#include <csignal>

#include "platform/console_signals.hpp"
#include "platform/fatal_signal.hpp"

namespace dovrelt {

struct SignalPathState {
  // console_signal_flags.cpp: one flag per `ConsoleSignal`, the last of
  // which is Continue, and the break flag an interrupt sets as well.
  volatile std::sig_atomic_t consoleFlags[static_cast<int>(ConsoleSignal::Continue) + 1];
  // Set after any of them; cleared only by a look that then finds none set,
  // so that most looks read this one flag.
  volatile std::sig_atomic_t anyConsoleFlag = 0;
  volatile std::sig_atomic_t* volatile breakFlag = nullptr;

  // fatal_routines.cpp
  FatalReportRoutine report = nullptr;
  TerminalRestoreRoutine restore = nullptr;
  FatalReportRoutine afterRestore = nullptr;
  std::atomic_flag entered = ATOMIC_FLAG_INIT;
};

// Signal-path state (see above).
inline constinit SignalPathState g_signalPath{};

}  // namespace dovrelt

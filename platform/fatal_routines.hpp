// The routines of the processor-exception report and the guard that lets a
// handler run them once: the bookkeeping every platform's handler keeps the
// same way (posix/fatal_signal.cpp, windows/windows_fatal_exception.cpp).
// Everything here may be called from a signal handler or an exception
// filter: the guard is a lock-free flag and nothing allocates.
#pragma once

#include "platform/fatal_signal.hpp"

namespace dovrelt {

// Takes the routines (any may be nullptr) and arms the guard again: each
// installation allows one report.
void SetFatalRoutines(FatalReportRoutine report, TerminalRestoreRoutine restore,
                      FatalReportRoutine afterRestore) noexcept;
// Forgets the routines (the handler was removed).
void ClearFatalRoutines() noexcept;

// True for the first caller after the guard was armed; a second fault
// inside the report gets false and goes to the default action.
bool EnterFatalHandler() noexcept;

// The report, the terminal restorer and the after-restore routine, in that
// order; or the restorer alone (an abort, which has no report).
void RunFatalRoutines(const FatalException& exception) noexcept;
void RunTerminalRestore() noexcept;

}  // namespace dovrelt

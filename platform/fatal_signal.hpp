// Unexpected processor exceptions: SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS
// and SIGTRAP; and SIGABRT, which only has the terminal restored (no report)
// before it takes its default action.
//
// The handler runs on an alternate stack (a stack overflow still gets its
// report), calls the report routine once, restores the terminal, and then
// lets the signal take its default action, so the process ends by the signal
// as it would have without us. A second fault inside the report goes straight
// to the default action.
//
// Everything called from here must be async-signal-safe: the report routine
// and the terminal restorer may only use write, read, open, close, rename and
// the like on buffers prepared beforehand.
#pragma once

#include <cstdint>

namespace dovrelt {

// The exception details: `code` is the signal number times 65536 plus the
// signal's si_code (SIGSEGV with SEGV_MAPERR gives 0x000B0001); `address` is
// the instruction address at the fault. Both are all bits set, and `known`
// false, when the signal carries no fault details (sent by kill or raise).
struct FatalException {
  int signal = 0;
  bool known = false;
  uint32_t code = 0xFFFFFFFFu;
  uint64_t address = ~uint64_t{0};
};

using FatalReportRoutine = void (*)(const FatalException& exception);
using TerminalRestoreRoutine = void (*)();

// Installs the handlers (and the alternate stack). `report` runs first,
// with the terminal as the run left it; then `restore`; then `afterRestore`
// (for what should stay readable on the restored terminal). Any may be
// nullptr. Every backend: installing (again) replaces the routines and
// allows one report again; removing forgets the routines
// (platform/fatal_routines.hpp keeps them for both).
void InstallFatalSignalHandlers(FatalReportRoutine report, TerminalRestoreRoutine restore,
                                FatalReportRoutine afterRestore = nullptr);

// Puts back the signal actions and the alternate stack found at installation.
void RemoveFatalSignalHandlers();

}  // namespace dovrelt

// Unexpected processor exceptions on Windows: an unhandled-exception filter.
//
// The filter takes the exception code and address from the exception record
// (all bits set when the record is missing), calls the report routine once,
// then the terminal restorer and the after-restore routine, and hands the
// exception on to the system's default handling, which ends the process.
// A second exception inside the report goes straight to that default.
#include <windows.h>

#include "platform/fatal_routines.hpp"
#include "platform/fatal_signal.hpp"
#include "platform/windows/windows_signal_path_state.hpp"

namespace dovrelt {
namespace {

// Signal-path state (windows_signal_path_state.hpp).
LPTOP_LEVEL_EXCEPTION_FILTER& g_previous = g_windowsSignalPath.previousFilter;
bool& g_installed = g_windowsSignalPath.fatalInstalled;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  if (!EnterFatalHandler()) return EXCEPTION_CONTINUE_SEARCH;
  FatalException exception;
  const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
  if (record) {
    exception.known = true;
    exception.code = record->ExceptionCode;
    exception.address = reinterpret_cast<uint64_t>(record->ExceptionAddress);
  }
  RunFatalRoutines(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallFatalSignalHandlers(FatalReportRoutine report, TerminalRestoreRoutine restore,
                                FatalReportRoutine afterRestore) {
  SetFatalRoutines(report, restore, afterRestore);
  if (!g_installed) {
    g_previous = SetUnhandledExceptionFilter(&OnUnhandledException);
    g_installed = true;
  }
}

void RemoveFatalSignalHandlers() {
  if (!g_installed) return;
  SetUnhandledExceptionFilter(g_previous);
  g_installed = false;
  g_previous = nullptr;
  ClearFatalRoutines();
}

}  // namespace dovrelt

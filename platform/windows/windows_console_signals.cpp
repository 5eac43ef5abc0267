// The console's signals on Windows: the console control events (Ctrl+C,
// Ctrl+Break, the console closing, log-off, shutdown) kept as flags.
//
// The system runs a control handler on a thread of its own, so the handler
// only sets flags, as a signal handler would. Windows has no size-change,
// stop or continue signals for a plain stream, and no SIGPIPE: a write to a
// reader that went away simply fails.
#include <io.h>
#include <windows.h>

#include "platform/windows/windows_console_signals.hpp"

#include "platform/console_signals.hpp"
#include "platform/windows/windows_signal_path_state.hpp"

namespace dovrelt {
namespace {

// Signal-path state (windows_signal_path_state.hpp).
bool& g_installed = g_windowsSignalPath.consoleSignalsInstalled;

}  // namespace

BOOL WINAPI OnConsoleControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RaiseConsoleSignal(ConsoleSignal::Interrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RaiseConsoleSignal(ConsoleSignal::HangUp);
      return TRUE;
    default:
      return FALSE;
  }
}

void InstallConsoleSignals(volatile std::sig_atomic_t* breakFlag, bool) {
  SetConsoleBreakFlag(breakFlag);
  if (!g_installed) g_installed = SetConsoleCtrlHandler(&OnConsoleControlEvent, TRUE) != 0;
}

void RemoveConsoleSignals() {
  if (g_installed) SetConsoleCtrlHandler(&OnConsoleControlEvent, FALSE);
  g_installed = false;
  ClearConsoleSignals();
}

// A pipe or a file cannot be waited on together with the control events, so
// the read that follows blocks; a Ctrl+C meanwhile is taken after it.
InputWait WaitForInput(int, int) { return AnyConsoleSignalRaised() ? InputWait::Signalled : InputWait::Readable; }

int ReadInputByte(int fd, char* byte) {
  int n = _read(fd, byte, 1);
  return n > 0 ? 1 : n == 0 ? 0 : -1;
}

void StopProcessForSignal() {}

// Nothing stops a Windows process the way SIGTSTP does.
void SetBeforeStopRoutine(void (*)()) {}

}  // namespace dovrelt

// The console's signals on Windows: the console control events (Ctrl+C,
// Ctrl+Break, the console closing, log-off, shutdown) kept as flags.
//
// The system runs a control handler on a thread of its own, so the handler
// only sets flags, as a signal handler would. Windows has no size-change,
// stop or continue signals for a plain stream, and no SIGPIPE: a write to a
// reader that went away simply fails.
#include <io.h>
#include <windows.h>

#include "platform/console_signals.hpp"

namespace dovrelt {
namespace {

volatile std::sig_atomic_t g_flags[5];
volatile std::sig_atomic_t* volatile g_breakFlag = nullptr;
bool g_installed = false;

int Slot(ConsoleSignal signal) { return static_cast<int>(signal); }

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_flags[Slot(ConsoleSignal::Interrupt)] = 1;
      if (g_breakFlag) *g_breakFlag = 1;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_flags[Slot(ConsoleSignal::HangUp)] = 1;
      return TRUE;
    default:
      return FALSE;
  }
}

bool AnyFlag() {
  for (auto& flag : g_flags)
    if (flag) return true;
  return false;
}

}  // namespace

void InstallConsoleSignals(volatile std::sig_atomic_t* breakFlag, bool) {
  g_breakFlag = breakFlag;
  if (!g_installed) g_installed = SetConsoleCtrlHandler(&OnControlEvent, TRUE) != 0;
}

void RemoveConsoleSignals() {
  if (g_installed) SetConsoleCtrlHandler(&OnControlEvent, FALSE);
  g_installed = false;
  for (auto& flag : g_flags) flag = 0;
  g_breakFlag = nullptr;
}

bool TakeConsoleSignal(ConsoleSignal signal) {
  if (!g_flags[Slot(signal)]) return false;
  g_flags[Slot(signal)] = 0;
  // As on POSIX: a break flag already cleared means the statement hook has
  // honoured this very Ctrl+C; it must not end the break report's key wait.
  if (signal == ConsoleSignal::Interrupt && g_breakFlag && *g_breakFlag == 0) return false;
  return true;
}

// A pipe or a file cannot be waited on together with the control events, so
// the read that follows blocks; a Ctrl+C meanwhile is taken after it.
InputWait WaitForInput(int, int) { return AnyFlag() ? InputWait::Signalled : InputWait::Readable; }

int ReadInputByte(int fd, char* byte) {
  int n = _read(fd, byte, 1);
  return n > 0 ? 1 : n == 0 ? 0 : -1;
}

void StopProcessForSignal() {}

}  // namespace dovrelt

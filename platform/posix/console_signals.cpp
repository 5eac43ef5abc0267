// Console signal flags, their handlers, and the wait for input that the
// signals interrupt.
#include "platform/console_signals.hpp"

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_signal_path_state.hpp"
#include "platform/posix/posix_system_calls.hpp"
#include "platform/signal_kinds.hpp"

namespace dovrelt {
namespace {

// Slots for every signal number; SIGRTMAX is below NSIG.
constexpr int kSlots = NSIG;

// Signal-path state (posix_signal_path_state.hpp). Numbers held for ending
// keep their handler after the console is removed (see RemoveConsoleSignals).
auto& g_previous = g_posixSignalPath.consolePrevious;
auto& g_installed = g_posixSignalPath.consoleInstalled;
auto& g_heldForEnding = g_posixSignalPath.consoleHeldForEnding;
static_assert(PosixSignalPathState::kSignalSlots == kSlots);

bool TerminalControl(int signal) { return signal == SIGWINCH || signal == SIGTSTP || signal == SIGCONT; }

// Whether the console takes `signal` while it is installed.
bool Handled(int signal, bool terminal) {
  switch (KindOfSignal(signal)) {
    case SignalKind::WindowClosed:
    case SignalKind::Break: return true;
    // The stop signal on a plain stream too: the output buffer is written
    // before the process stops (StopProcessForSignal).
    case SignalKind::NotEnding: return signal == SIGTSTP || (terminal && TerminalControl(signal));
    default: return false;
  }
}

// The requests to end and the break: while one is being handled the others
// wait, so that two sent at once are taken one after the other.
sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal = 1; signal <= HighestSignalNumber(); ++signal) {
    const SignalKind kind = KindOfSignal(signal);
    if (kind == SignalKind::WindowClosed || kind == SignalKind::Break) sigaddset(&set, signal);
  }
  return set;
}

void OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH: RaiseConsoleSignal(ConsoleSignal::Resize); return;
    case SIGTSTP: RaiseConsoleSignal(ConsoleSignal::Stop); return;
    case SIGCONT: RaiseConsoleSignal(ConsoleSignal::Continue); return;
    case SIGINT: RaiseConsoleSignal(ConsoleSignal::Interrupt); return;
    default: RaiseConsoleSignal(ConsoleSignal::HangUp); return;
  }
}

// After the console has gone the run is ending already: a request to end or
// a break that comes now has nothing left to end, and is let go.
void OnSignalWhileEnding(int) {}

bool Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_mask = EndingSignalSet();
  action.sa_flags = flags;
  struct sigaction old;
  // The numbers the C library keeps for itself refuse a handler: they are
  // nobody's to send.
  if (PosixSystemCalls().sigaction(signal, &action, &old) != 0) return false;
  if (!g_installed[signal] && !g_heldForEnding[signal]) g_previous[signal] = old;
  g_installed[signal] = true;
  return true;
}

// A write past the file size limit and a write to a pipe nobody reads then
// fail with EFBIG and EPIPE and take the error path (a write fault, the
// console gone) instead of ending the process. They stay ignored after the
// console is removed: the files are closed after the window, and their last
// bytes may meet the same limit.
void IgnoreWriteLimitSignals() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal = 1; signal <= HighestSignalNumber(); ++signal)
    if (KindOfSignal(signal) == SignalKind::WriteLimit) PosixSystemCalls().sigaction(signal, &ignore, nullptr);
}

sigset_t ConsoleSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal = 1; signal < kSlots; ++signal)
    if (g_installed[signal]) sigaddset(&set, signal);
  return set;
}

}  // namespace

void InstallConsoleSignals(volatile std::sig_atomic_t* breakFlag, bool terminal) {
  SetConsoleBreakFlag(breakFlag);
  IgnoreWriteLimitSignals();
  for (int signal = 1; signal <= HighestSignalNumber(); ++signal) {
    if (!Handled(signal, terminal)) continue;
    Install(signal, &OnSignal, 0);  // no SA_RESTART: a wait for input returns EINTR
  }
}

void RemoveConsoleSignals() {
  for (int signal = 1; signal < kSlots; ++signal) {
    if (!g_installed[signal]) continue;
    const SignalKind kind = KindOfSignal(signal);
    if (kind == SignalKind::WindowClosed || kind == SignalKind::Break) {
      // The console goes first when the run ends, the files after it: the
      // default action now would end the process before they are closed, or
      // with the signal's status instead of 0. So the handler stays, and
      // takes the signal as nothing, for the rest of the process.
      Install(signal, &OnSignalWhileEnding, SA_RESTART);
      g_heldForEnding[signal] = true;
    } else {
      PosixSystemCalls().sigaction(signal, &g_previous[signal], nullptr);
    }
    g_installed[signal] = false;
  }
  ClearConsoleSignals();
}

InputWait WaitForInput(int fd, int timeoutMilliseconds) {
  sigset_t block = ConsoleSignalSet();
  sigset_t old;
  PosixSystemCalls().sigprocmask(SIG_BLOCK, &block, &old);
  InputWait result;
  if (AnyConsoleSignalRaised()) {
    result = InputWait::Signalled;
  } else {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timespec limit;
    limit.tv_sec = timeoutMilliseconds / 1000;
    limit.tv_nsec = static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
    int n = PosixSystemCalls().pselect(fd + 1, &readable, nullptr, nullptr, timeoutMilliseconds < 0 ? nullptr : &limit, &old);
    if (n > 0) {
      result = InputWait::Readable;
    } else if (n == 0) {
      result = InputWait::TimedOut;
    } else {
      // EINTR is a signal; anything else (a closed descriptor) lets the
      // caller's read find out what is wrong.
      result = errno == EINTR ? InputWait::Signalled : InputWait::Readable;
    }
  }
  PosixSystemCalls().sigprocmask(SIG_SETMASK, &old, nullptr);
  return result;
}

int ReadInputByte(int fd, char* byte) {
  ssize_t n = SysRead(fd, byte, 1);
  return n > 0 ? 1 : n == 0 ? 0 : -1;
}

namespace {
void (*g_beforeStop)() = nullptr;
}  // namespace

void SetBeforeStopRoutine(void (*routine)()) { g_beforeStop = routine; }

void StopProcessForSignal() {
  if (g_beforeStop) g_beforeStop();
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction mine;
  PosixSystemCalls().sigaction(SIGTSTP, &fallback, &mine);
  PosixSystemCalls().raise(SIGTSTP);  // stops here until SIGCONT
  PosixSystemCalls().sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace dovrelt

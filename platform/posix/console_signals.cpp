// Console signal flags, their handlers, and the wait for input that the
// signals interrupt.
#include "platform/console_signals.hpp"

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_system_calls.hpp"

namespace dovrelt {
namespace {

// Every signal whose default action would end the process and that is not
// a processor exception (those go to the fatal handler) is one of these:
// apart from the break, size, stop and continue signals, each is taken as
// the window being closed, so the run still closes its files.
constexpr int kAll[] = {SIGWINCH, SIGHUP,  SIGTERM,   SIGQUIT, SIGINT,  SIGTSTP, SIGCONT,
                        SIGUSR1,  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int kCount = sizeof kAll / sizeof kAll[0];

struct sigaction g_previous[kCount];
bool g_installed[kCount];

void OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH: RaiseConsoleSignal(ConsoleSignal::Resize); break;
    case SIGHUP:
    case SIGTERM:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGVTALRM:
    case SIGPROF:
    case SIGXCPU: RaiseConsoleSignal(ConsoleSignal::HangUp); break;
    case SIGINT: RaiseConsoleSignal(ConsoleSignal::Interrupt); break;
    case SIGTSTP: RaiseConsoleSignal(ConsoleSignal::Stop); break;
    case SIGCONT: RaiseConsoleSignal(ConsoleSignal::Continue); break;
    default: break;
  }
}

void Install(int index) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for input returns EINTR
  struct sigaction old;
  if (PosixSystemCalls().sigaction(kAll[index], &action, &old) != 0) return;
  if (!g_installed[index]) g_previous[index] = old;
  g_installed[index] = true;
}

bool ForTerminalOnly(int signal) { return signal == SIGWINCH || signal == SIGTSTP || signal == SIGCONT; }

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
  PosixSystemCalls().sigaction(SIGXFSZ, &ignore, nullptr);
  PosixSystemCalls().sigaction(SIGPIPE, &ignore, nullptr);
}

sigset_t ConsoleSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kAll) sigaddset(&set, signal);
  return set;
}

}  // namespace

void InstallConsoleSignals(volatile std::sig_atomic_t* breakFlag, bool terminal) {
  SetConsoleBreakFlag(breakFlag);
  IgnoreWriteLimitSignals();
  for (int i = 0; i < kCount; ++i) {
    if (!terminal && ForTerminalOnly(kAll[i])) continue;
    Install(i);
  }
}

void RemoveConsoleSignals() {
  for (int i = 0; i < kCount; ++i) {
    if (!g_installed[i]) continue;
    PosixSystemCalls().sigaction(kAll[i], &g_previous[i], nullptr);
    g_installed[i] = false;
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

void StopProcessForSignal() {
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

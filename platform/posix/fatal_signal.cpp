// The processor-exception handler: alternate stack, one report, terminal
// restored, default action.
#include "platform/fatal_signal.hpp"

#include <ucontext.h>

#include <csignal>
#include <cstring>

#include "platform/fatal_routines.hpp"
#include "platform/posix/posix_signal_path_state.hpp"
#include "platform/posix/posix_system_calls.hpp"
#include "platform/signal_kinds.hpp"

namespace dovrelt {
namespace {

// The processor exceptions (with a bad system call and a trap, which only
// come from code gone wrong: the kind Crash), then SIGABRT: a failed check
// inside a library (a corrupt heap, say) is no processor exception and gets
// no report, but it must not leave the terminal raw either.
bool IsFatal(int signal) {
  const SignalKind kind = KindOfSignal(signal);
  return kind == SignalKind::Crash || kind == SignalKind::Abort;
}

bool IsProcessorException(int signal) { return KindOfSignal(signal) == SignalKind::Crash; }

constexpr int kSlots = NSIG;

// Signal-path state (posix_signal_path_state.hpp): the alternate stack and
// what the handler replaced.
auto& g_alternateStack = g_posixSignalPath.alternateStack;
auto& g_previous = g_posixSignalPath.fatalPrevious;
stack_t& g_previousStack = g_posixSignalPath.fatalPreviousStack;
bool& g_installed = g_posixSignalPath.fatalInstalled;
static_assert(PosixSignalPathState::kSignalSlots == kSlots);

uint64_t FaultAddress(const siginfo_t* info, void* context) {
#if defined(__x86_64__) && defined(REG_RIP)
  if (context) return static_cast<uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
#endif
  return reinterpret_cast<uintptr_t>(info->si_addr);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  if (EnterFatalHandler()) {
    FatalException exception;
    exception.signal = signal;
    // A positive si_code is the kernel's report of a fault; kill, raise and
    // sigqueue give zero or less and no address.
    if (info && info->si_code > 0) {
      exception.known = true;
      exception.code = (static_cast<uint32_t>(signal) << 16) | (static_cast<uint32_t>(info->si_code) & 0xFFFFu);
      exception.address = FaultAddress(info, context);
    }
    if (IsProcessorException(signal)) {
      RunFatalRoutines(exception);
    } else {
      RunTerminalRestore();
    }
  }
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  PosixSystemCalls().sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs; raised now, it is taken
  // with the default action as soon as the handler returns, before a fault
  // could repeat.
  PosixSystemCalls().raise(signal);
}

}  // namespace

void InstallFatalSignalHandlers(FatalReportRoutine report, TerminalRestoreRoutine restore,
                                FatalReportRoutine afterRestore) {
  SetFatalRoutines(report, restore, afterRestore);
  if (g_installed) return;

  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  PosixSystemCalls().sigaltstack(&stack, &g_previousStack);

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s = 1; s <= HighestSignalNumber(); ++s)
    if (IsFatal(s)) sigaddset(&action.sa_mask, s);
  for (int s = 1; s <= HighestSignalNumber(); ++s)
    if (IsFatal(s)) PosixSystemCalls().sigaction(s, &action, &g_previous[s]);
  g_installed = true;
}

void RemoveFatalSignalHandlers() {
  if (!g_installed) return;
  for (int s = 1; s <= HighestSignalNumber(); ++s)
    if (IsFatal(s)) PosixSystemCalls().sigaction(s, &g_previous[s], nullptr);
  // An empty previous stack is put back as "disabled".
  if (g_previousStack.ss_sp == nullptr) g_previousStack.ss_flags = SS_DISABLE;
  PosixSystemCalls().sigaltstack(&g_previousStack, nullptr);
  g_installed = false;
  ClearFatalRoutines();
}

}  // namespace dovrelt

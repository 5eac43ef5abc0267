// The kind of every signal number: a short list of exceptions, and the rule
// that everything else ends the process by default.
#include "platform/signal_kinds.hpp"

#include <csignal>

namespace dovrelt {

SignalKind KindOfSignal(int signal) {
  switch (signal) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return SignalKind::NotEnding;
    case SIGKILL:
    case SIGSTOP: return SignalKind::Uncatchable;
    case SIGILL:
    case SIGTRAP:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS: return SignalKind::Crash;
    case SIGABRT: return SignalKind::Abort;
    case SIGPIPE:
    case SIGXFSZ: return SignalKind::WriteLimit;
    case SIGINT: return SignalKind::Break;
    default: return SignalKind::WindowClosed;
  }
}

int HighestSignalNumber() { return SIGRTMAX; }

}  // namespace dovrelt

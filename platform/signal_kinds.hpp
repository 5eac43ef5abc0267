// What each signal number of the system means to this program, by rule.
//
// Every number from 1 to SIGRTMAX is one kind. The few whose default action
// does not end the process (they are ignored, stop or continue it) and the
// two no handler can catch are named; every other number, whatever it is
// called and whether or not this program has heard of it (SIGSTKFLT, SIGPWR,
// SIGIO, the real-time signals), ends the process by default and is given
// the treatment of its kind: the processor exceptions the fatal report, a
// failed check (SIGABRT) the terminal restored, the write limits (SIGPIPE,
// SIGXFSZ) nothing at all, the break signal the break, and all the rest the
// window being closed.
#pragma once

namespace dovrelt {

enum class SignalKind {
  NotEnding,      // ignored, stopping or continuing by default: SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU
  Uncatchable,    // SIGKILL, SIGSTOP
  Crash,          // SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS: code gone wrong
  Abort,          // SIGABRT
  WriteLimit,     // SIGPIPE, SIGXFSZ: the write that met them fails instead
  Break,          // SIGINT: Ctrl+C
  WindowClosed,   // every other signal that ends the process: a request to end
};

SignalKind KindOfSignal(int signal);

// The highest signal number of the system (SIGRTMAX); numbers run from 1.
int HighestSignalNumber();

}  // namespace dovrelt

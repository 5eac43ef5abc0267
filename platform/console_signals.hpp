// The signals the console listens to, kept as flags.
//
// Handlers only set flags (and, for the break signal, the break flag the
// window gave). The backends look at the flags when they take events, and
// wait for input with the signals unblocked atomically (pselect), so a signal
// that arrives just before a wait still ends it.
#pragma once

#include <csignal>

namespace dovrelt {

enum class ConsoleSignal {
  Resize,     // SIGWINCH
  HangUp,     // every signal of the kind WindowClosed (platform/signal_kinds.hpp)
  Interrupt,  // SIGINT
  Stop,       // SIGTSTP
  Continue,   // SIGCONT
};

// Installs a handler for every signal number whose default action would end
// the process and that is neither a processor exception nor SIGABRT (those
// are the fatal handler's), and for SIGTSTP; `terminal` adds the signals
// that only matter when the terminal is ours (size changes and continue).
// While one of these handlers runs, the requests to end and the break are
// blocked. Installing again replaces. SIGXFSZ and SIGPIPE are set to be
// ignored, for the rest of the process.
void InstallConsoleSignals(volatile std::sig_atomic_t* breakFlag, bool terminal);

// Puts back what was there before, except for the requests to end and the
// break: the run is ending when the console goes, so from then on, for the
// rest of the process, they are taken and let go (a second request to end
// must not end the process before its files are closed, nor with another
// exit status).
void RemoveConsoleSignals();

// Tests and clears one flag. The break signal is one Ctrl+C: once the break
// flag it set has been cleared (the statement hook honoured it), Interrupt is
// cleared without being reported, so the console does not take it in again.
bool TakeConsoleSignal(ConsoleSignal signal);

enum class InputWait { Readable, TimedOut, Signalled };

// Waits until `fd` can be read, `timeoutMilliseconds` pass (negative: no
// limit), or one of the console's signals has arrived (also before the call
// and not yet taken).
InputWait WaitForInput(int fd, int timeoutMilliseconds);

// Reads one byte of input from `fd`, again when a signal interrupts the read:
// 1 with the byte, 0 at the end of input, -1 on a failure.
int ReadInputByte(int fd, char* byte);

// Stops the process the way SIGTSTP would have, and returns once it is
// continued. The routine set with SetBeforeStopRoutine runs first (the run's
// buffered output is written there: a stopped run may stay stopped for long).
void StopProcessForSignal();
void SetBeforeStopRoutine(void (*routine)());

// ---- the flags, for the platforms' handlers ------------------------------------
// One set of flags behind every platform's handler (console_signal_flags.cpp).
// These only read and write volatile std::sig_atomic_t, so a signal handler,
// or the thread Windows runs a control handler on, may call them.

// Sets the flag of `signal`; the break signal also sets the break flag.
void RaiseConsoleSignal(ConsoleSignal signal) noexcept;

// Whether any flag is set and not yet taken.
bool AnyConsoleSignalRaised() noexcept;

// The break flag the window gave, for the break signal to set.
void SetConsoleBreakFlag(volatile std::sig_atomic_t* breakFlag) noexcept;

// Clears every flag and forgets the break flag.
void ClearConsoleSignals() noexcept;

}  // namespace dovrelt

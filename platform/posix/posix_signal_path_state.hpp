// Signal-path state of the POSIX side: everything that a signal handler or
// the crash path reads or writes, gathered in one plain, constant-
// initialised struct (no constructor runs, none runs late, nothing in it
// allocates). It belongs to the process, not to a run: the handlers' saved
// actions and installed flags, the terminal's restore sequences, descriptors
// and saved mode with the exit hooks that put them back, and the per-user
// store's crash-path buffers. So it stays out of the platform's state and
// its reset (posix_platform_state.hpp).
//
// Each owner names its part with a reference (`auto& g_previous =
// g_posixSignalPath.consolePrevious;`). The system-call table, which these
// paths call through too, is its own (posix_system_calls.cpp): tests swap it
// for one scope.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>

#include "platform/signal_safe_output.hpp"

namespace dovrelt {

// One terminal sequence, made when the terminal is taken and written as it
// is by the restore (terminal_backend.cpp).
struct TerminalSequence {
  char bytes[512];
  size_t length = 0;
  void Set(const std::string& text) {
    length = text.size() < sizeof bytes ? text.size() : 0;
    std::memcpy(bytes, text.data(), length);
  }
};

// An output buffer in front of one file descriptor (user_store.cpp).
struct StoreSink {
  int fd = -1;
  bool ok = true;
  size_t used = 0;
  char buffer[4096];

  void Put(const char* bytes, size_t count) {
    while (ok && count > 0) {
      if (used == sizeof buffer) Flush();
      size_t take = sizeof buffer - used;
      if (take > count) take = count;
      std::memcpy(buffer + used, bytes, take);
      used += take;
      bytes += take;
      count -= take;
    }
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }
  void Put(char c) { Put(&c, 1); }
  void Flush() {
    if (ok && used > 0) ok = WriteAll(fd, buffer, used);
    used = 0;
  }
};

struct PosixSignalPathState {
  // Slots for every signal number; SIGRTMAX is below NSIG.
  static constexpr int kSignalSlots = NSIG;

  // console_signals.cpp: the actions the console's handlers replaced.
  struct sigaction consolePrevious[kSignalSlots];
  bool consoleInstalled[kSignalSlots];
  // Numbers whose handler stays after the console is removed; their
  // previous action is never put back.
  bool consoleHeldForEnding[kSignalSlots];

  // fatal_signal.cpp: the processor-exception handler's stack (large enough
  // for the report routine's buffers and, under the sanitizers, their
  // bookkeeping), and what it replaced.
  alignas(64) char alternateStack[256 * 1024];
  struct sigaction fatalPrevious[kSignalSlots];
  stack_t fatalPreviousStack;
  bool fatalInstalled = false;

  // terminal_backend.cpp: the sequences, the terminal's descriptors and
  // saved mode, whether it is taken, and the exit hooks that restore it.
  TerminalSequence restoreSequence;
  TerminalSequence setUpSequence;
  TerminalSequence reassertSequence;
  volatile std::sig_atomic_t terminalTaken = 0;
  int modeFd = -1;
  int screenFd = -1;
  struct termios savedMode;
  bool exitHooksInstalled = false;
  std::terminate_handler previousTerminate = nullptr;

  // user_store.cpp: the existing file's text (the tail of a larger file is
  // given up), the writer's busy flag and its output buffer.
  char storeOld[16384];
  volatile std::sig_atomic_t storeBusy = 0;
  StoreSink storeSink;
};

// Signal-path state (see above).
inline constinit PosixSignalPathState g_posixSignalPath{};

}  // namespace dovrelt

// Choosing the console's backend for this process.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console_backend.hpp"
#include "platform/posix/posix_system_calls.hpp"

namespace dovrelt {

// Picks the terminal backend when input and output are both terminals and TERM is not "dumb"
// (unset is accepted), and falls back to plain streams otherwise, or when opening the terminal
// gives null.
std::unique_ptr<ConsoleBackend> OpenConsoleBackend(volatile std::sig_atomic_t* breakFlag, ConsoleOpenFailure*) {
  const char* term = std::getenv("TERM");
  bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  if (!dumb && PosixSystemCalls().isatty(STDIN_FILENO) && PosixSystemCalls().isatty(STDOUT_FILENO)) {
    if (auto terminal = OpenTerminalBackend(STDIN_FILENO, STDOUT_FILENO, breakFlag)) return terminal;
  }
  return OpenPlainStreamBackend(STDIN_FILENO, STDOUT_FILENO, breakFlag);
}

}  // namespace dovrelt

// The message box's terminal on POSIX: /dev/tty, or standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/message_terminal.hpp"
#include "platform/posix/posix_system_calls.hpp"
#include "platform/signal_safe_output.hpp"

namespace dovrelt {

// Opens the controlling terminal, or falls back to standard error, and records the choice in
// `controlling`. Waiting and closing return at once when that flag is false, so standard error is
// neither read nor closed. Each step puts errno back as it found it.
MessageTerminal OpenMessageTerminal() noexcept {
  int saved = errno;
  MessageTerminal terminal;
  int tty = SysOpen("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  terminal.controlling = tty >= 0;
  terminal.handle = tty >= 0 ? tty : STDERR_FILENO;
  errno = saved;
  return terminal;
}

void WriteMessageTerminal(const MessageTerminal& terminal, const char* bytes, size_t count) noexcept {
  WriteAll(terminal.handle, bytes, count);
}

void AwaitAcknowledgement(const MessageTerminal& terminal) noexcept {
  if (!terminal.controlling) return;
  int saved = errno;
  struct termios mode;
  // A mode that cannot be read counts as canonical, and `mode` is then not looked at. Canonical
  // input arrives by lines, so "ok" and Enter take three reads; otherwise the first byte ends the
  // wait.
  bool canonical = SysGetMode(terminal.handle, &mode) != 0 || (mode.c_lflag & ICANON) != 0;
  char c;
  for (;;) {
    ssize_t n = SysRead(terminal.handle, &c, 1);
    if (n <= 0 || !canonical || c == '\n' || c == '\r') break;
  }
  errno = saved;
}

SystemMessageBox ShowSystemMessageBox(const char*, size_t, const char*, size_t, SystemBoxForm) noexcept {
  return SystemMessageBox::None;  // a terminal has no boxes of its own
}

void CloseMessageTerminal(MessageTerminal& terminal) noexcept {
  if (!terminal.controlling) return;
  int saved = errno;
  SysClose(terminal.handle);
  terminal.handle = -1;
  terminal.controlling = false;
  errno = saved;
}

}  // namespace dovrelt

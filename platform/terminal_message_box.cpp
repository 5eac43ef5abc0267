// Message boxes drawn as lines on the terminal (/dev/tty), or on standard
// error when the process has no terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/message_box_display.hpp"
#include "platform/signal_safe_output.hpp"

namespace dovrelt {
namespace {

void WriteText(int fd, const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  WriteAll(fd, text, n);
}

// Line ends become CR LF, so that the lines also stand straight on a
// terminal left in raw mode; a CR LF in the text stays one line end.
void WriteLines(int fd, const char* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    WriteAll(fd, text + start, i - start);
    WriteAll(fd, "\r\n", 2);
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  WriteAll(fd, text + start, length - start);
}

// Waits for Enter; while the terminal is in raw mode (the console still up),
// for any one key. The end of input also ends the wait.
void WaitForAcknowledgement(int fd) {
  struct termios mode;
  bool canonical = ::tcgetattr(fd, &mode) != 0 || (mode.c_lflag & ICANON) != 0;
  char c;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !canonical || c == '\n' || c == '\r') return;
  }
}

}  // namespace

bool PresentMessageBox(const char* caption, size_t captionLength, const char* text, size_t textLength,
                       bool stopIcon, bool) {
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  int out = tty >= 0 ? tty : STDERR_FILENO;
  WriteText(out, stopIcon ? "\r\n(X) " : "\r\n(!) ");
  WriteLines(out, caption, captionLength);
  WriteAll(out, "\r\n", 2);
  WriteLines(out, text, textLength);
  if (tty >= 0) {
    WriteText(out, "\r\n[OK] ");
    WaitForAcknowledgement(tty);
    WriteAll(out, "\r\n", 2);
    ::close(tty);
    return true;
  }
  WriteAll(out, "\r\n", 2);
  return false;
}

}  // namespace dovrelt

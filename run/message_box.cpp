// Message boxes drawn as lines on the terminal.
#include "run/message_box.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/display_text.hpp"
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

bool Present(const char* caption, size_t captionLength, const char* text, size_t textLength,
             MessageBoxIcon icon) {
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  int out = tty >= 0 ? tty : STDERR_FILENO;
  WriteText(out, icon == MessageBoxIcon::Stop ? "\r\n(X) " : "\r\n(!) ");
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

void PresentOnTerminal(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  std::string captionUtf8 = DisplayUtf8(caption);
  std::string textUtf8 = DisplayUtf8(text);
  Present(captionUtf8.data(), captionUtf8.size(), textUtf8.data(), textUtf8.size(), icon);
}

MessageBoxPresenter g_presenter = &PresentOnTerminal;

}  // namespace

void ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  g_presenter(caption, text, icon);
}

bool ShowMessageBoxFromSignal(const char* captionUtf8, size_t captionLength, const char* textUtf8,
                              size_t textLength, MessageBoxIcon icon) {
  return Present(captionUtf8, captionLength, textUtf8, textLength, icon);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  MessageBoxPresenter old = g_presenter;
  g_presenter = presenter ? presenter : &PresentOnTerminal;
  return old;
}

}  // namespace dovrelt


// The console as a plain byte stream, for when standard input or standard
// output is not a terminal (a pipe, a file, a script).
//
// Every byte written to the console goes to standard output as it was
// written, in the encoding of the user's locale (converted from Shift-JIS to
// UTF-8, or left as it is for a Shift-JIS locale), CR LF kept; an accepted
// input line is written there too, so the output is a transcript of the
// dialogue. Keys come from standard input as lines in the same encoding;
// LF, CR or CR LF is Enter. A line that is no text of that encoding (or has
// a character without a Shift-JIS form) is refused whole, with the byte
// named on standard error: left out, a byte would change the answer, and
// the second byte of a Shift-JIS character may be a "\" of a path.
//
// Standard input is read only when the window waits for input, byte by byte
// and never past the end of one line: the line editor throws away type-ahead
// when a line ends, and with piped input every answer is there at once, so
// reading ahead would lose the answers to later prompts. The end of input is
// the window being closed, and so is a read error. SIGINT (Ctrl+C on a
// terminal in cooked mode) sets the break flag from its handler; SIGHUP,
// SIGTERM and the other signals that would end the process close the window.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/console_backend.hpp"
#include "platform/console_encoding.hpp"
#include "platform/console_signals.hpp"
#include "platform/shift_jis_path.hpp"
#include "platform/standard_error.hpp"
#include "platform/signal_safe_output.hpp"

namespace dovrelt {
namespace {

class PlainStreamBackend final : public ConsoleBackend {
 public:
  PlainStreamBackend(int inputFd, int outputFd, volatile std::sig_atomic_t* breakFlag)
      : in_(inputFd), out_(outputFd), stream_(StreamEncodingFromEnvironment()) {
    // SIGPIPE is ignored from here on: a reader that goes away is the
    // window closing, not the end of the process.
    InstallConsoleSignals(breakFlag, false);
    open_ = true;
  }
  ~PlainStreamBackend() override { Close(); }

  void Present(const ConsoleFrame&) override {}

  void WriteStream(const char* bytes, size_t count) override {
    if (!open_ || count == 0) return;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes);
    utf8_.clear();
    size_t i = 0;
    // A double-byte character split over two writes is written whole.
    if (pendingLead_ >= 0) {
      uint8_t pair[2] = {static_cast<uint8_t>(pendingLead_), b[0]};
      pendingLead_ = -1;
      if (b[0] != '\r' && b[0] != '\n') {
        AppendCharacter(pair, 2);
        i = 1;
      } else {
        utf8_ += '?';
      }
    }
    while (i < count) {
      if (b[i] < 0x80) {
        utf8_ += static_cast<char>(b[i++]);
        continue;
      }
      if (IsShiftJisLeadByte(b[i])) {
        if (i + 1 == count) {
          pendingLead_ = b[i];
          break;
        }
        if (b[i + 1] == '\r' || b[i + 1] == '\n') {
          utf8_ += '?';
          ++i;
          continue;
        }
        AppendCharacter(b + i, 2);
        i += 2;
        continue;
      }
      AppendCharacter(b + i, 1);
      ++i;
    }
    WriteOut(utf8_.data(), utf8_.size());
  }

  void Beep() override {}
  void SetTitle(const char*, size_t) override {}
  void SetMouseReporting(bool) override {}
  bool CopyToClipboard(const char*, size_t) override { return false; }

  bool PollEvent(ConsoleEvent* event, bool wait) override {
    for (;;) {
      *event = ConsoleEvent{};
      if (TakeConsoleSignal(ConsoleSignal::HangUp)) closed_ = true;
      if (closed_) {
        event->kind = ConsoleEvent::Kind::HangUp;
        return true;
      }
      if (TakeConsoleSignal(ConsoleSignal::Interrupt)) {
        event->kind = ConsoleEvent::Kind::Interrupt;
        return true;
      }
      // Ctrl+Z where standard input is a terminal: the run stops here, its
      // files written first, and goes on reading when continued.
      if (TakeConsoleSignal(ConsoleSignal::Stop)) StopProcessForSignal();
      if (unreadable_) {
        unreadable_ = false;
        event->kind = ConsoleEvent::Kind::Unreadable;
        return true;
      }
      if (linePosition_ < line_.size()) {
        event->kind = ConsoleEvent::Kind::Byte;
        event->byte = static_cast<uint8_t>(line_[linePosition_++]);
        return true;
      }
      if (!wait) return false;
      if (ended_) {
        event->kind = ConsoleEvent::Kind::EndOfInput;
        return true;
      }
      ReadOneLine();
    }
  }

  // Nothing is read here: only a signal's flag, a refused line or the rest
  // of an accepted one makes an event without waiting.
  bool EventMayBeWaiting() override {
    return closed_ || unreadable_ || linePosition_ < line_.size() || AnyConsoleSignalRaised();
  }
  // The answer above costs nothing to make: the pump asks it every time.
  bool EventMayBeWaitingAtPump() override { return PlainStreamBackend::EventMayBeWaiting(); }

  void Close() override {
    if (!open_) return;
    open_ = false;
    RemoveConsoleSignals();
  }

 private:
  void AppendCharacter(const uint8_t* bytes, size_t count) {
    if (stream_ == StreamEncoding::ShiftJis) {
      utf8_.append(reinterpret_cast<const char*>(bytes), count);
      return;
    }
    char out[4];
    size_t n = encoding_.CharacterToUtf8(bytes, count, out);
    if (n == 0) {
      utf8_ += '?';
    } else {
      utf8_.append(out, n);
    }
  }

  void WriteOut(const char* bytes, size_t count) {
    if (closed_) return;
    if (!WriteAll(out_, bytes, count)) closed_ = true;  // nobody reads the console any more
  }

  // Reads up to the end of one line (or to a signal, keeping what was read
  // for the next call) and makes its keys ready, Enter last.
  void ReadOneLine() {
    bool lineEnded = false;
    for (;;) {
      if (WaitForInput(in_, -1) == InputWait::Signalled) return;
      char c;
      int n = ReadInputByte(in_, &c);
      if (n < 0) {
        // A read error is the window going away; what was typed of the line
        // so far is no answer.
        raw_.clear();
        closed_ = true;
        return;
      }
      if (n == 0) {
        ended_ = true;
        break;
      }
      if (c == '\n' && afterCarriageReturn_ && raw_.empty()) {
        afterCarriageReturn_ = false;  // the LF of a CR LF
        continue;
      }
      afterCarriageReturn_ = c == '\r';
      if (c == '\n' || c == '\r') {
        lineEnded = true;
        break;
      }
      raw_ += c;
    }
    if (!lineEnded && raw_.empty()) return;  // the end of input, nothing typed
    line_.clear();
    linePosition_ = 0;
    std::string refusal;
    if (!encoding_.AnswerToShiftJis(stream_, raw_.data(), raw_.size(), line_, refusal)) {
      raw_.clear();
      refusal = "dovrelt: the answer was not taken: " + refusal + "\n";
      WriteToStandardError(refusal.data(), refusal.size());
      unreadable_ = true;
      return;
    }
    raw_.clear();
    for (char& k : line_)
      if (k == 0x7F) k = 8;  // the Delete character is the Backspace key
    line_ += '\r';
  }

  int in_;
  int out_;
  ConsoleEncoding encoding_;
  StreamEncoding stream_;
  bool unreadable_ = false;
  bool open_ = false;
  bool closed_ = false;
  bool ended_ = false;
  bool afterCarriageReturn_ = false;
  int pendingLead_ = -1;
  std::string utf8_;
  std::string raw_;
  std::string line_;
  size_t linePosition_ = 0;
};

}  // namespace

std::unique_ptr<ConsoleBackend> OpenPlainStreamBackend(int inputFd, int outputFd,
                                                       volatile std::sig_atomic_t* breakFlag) {
  return std::make_unique<PlainStreamBackend>(inputFd, outputFd, breakFlag);
}

}  // namespace dovrelt

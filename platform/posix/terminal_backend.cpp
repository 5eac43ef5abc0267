// The console on a terminal: raw mode, the alternate screen, the grid drawn
// at the top-left corner, keys read and decoded.
//
// The window's grid is the truth; this side keeps a picture of what the
// terminal shows and draws only the cells that differ, building each update
// in one buffer that goes out with one write. A double-byte character is
// converted to UTF-8 and drawn over two erased columns, and the cursor is
// placed explicitly after it, so a glyph the terminal draws at another width
// cannot shift the rest of the row. A terminal smaller than 80 x 24 shows the
// part of the grid around the cursor.
//
// Every way out puts the terminal back (RestoreTerminal): Close, atexit,
// std::terminate, and the crash handler of the run control.
//
// The sequences beyond plain ANSI drawing (alternate screen, title, cursor
// visibility and shape, mouse, clipboard, colour) come from the terminal's
// terminfo entry (platform/terminfo.hpp).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/console_backend.hpp"
#include "platform/console_encoding.hpp"
#include "platform/console_signals.hpp"
#include "platform/posix/base64.hpp"
#include "platform/posix/posix_signal_path_state.hpp"
#include "platform/posix/posix_system_calls.hpp"
#include "platform/restore_terminal.hpp"
#include "platform/shift_jis_path.hpp"
#include "platform/signal_safe_output.hpp"
#include "platform/standard_error.hpp"
#include "platform/posix/terminal_keys.hpp"
#include "platform/posix/terminal_sequences.hpp"
#include "platform/posix/terminfo.hpp"

namespace dovrelt {

// ---------------------------------------------------------------------------
// Restoring the terminal (async-signal-safe)
// ---------------------------------------------------------------------------

namespace {

// The three sequences, made from the terminal's capabilities before the
// terminal is taken, so that the restore can be written from a signal
// handler.
//   restore:  mouse off, colours and margins reset, autowrap on, the
//             cursor's own shape and visibility back, the user's screen and
//             window title back
//   set-up:   title saved, alternate screen, no autowrap (a cell in the last
//             column of the last row must not scroll the terminal), cursor
//             hidden and a bar when shown, screen cleared
//   reassert: the set-up without saving the title again, for a terminal
//             that is still ours
// Signal-path state (posix_signal_path_state.hpp), as everything the
// restore reaches.
TerminalSequence& g_restoreSequence = g_posixSignalPath.restoreSequence;
TerminalSequence& g_setUpSequence = g_posixSignalPath.setUpSequence;
TerminalSequence& g_reassertSequence = g_posixSignalPath.reassertSequence;

void MakeSequences(const TerminalCapabilities& c) {
  std::string restore(terminal_sequence::kPlainAttributes);
  if (c.scrollRegion) restore += terminal_sequence::kWholeScreenScrolls;
  if (c.mouse) restore += terminal_sequence::kMouseOff;
  restore += c.autowrapOn;
  if (c.cursorShape) restore += terminal_sequence::kDefaultCursorShape;
  restore += c.showCursor + c.exitAlternateScreen;
  if (c.titleStack) restore += terminal_sequence::kRestoreTitle;
  g_restoreSequence.Set(restore);
  std::string reassert = c.enterAlternateScreen + c.autowrapOff + c.hideCursor;
  if (c.cursorShape) reassert += terminal_sequence::kBarCursorShape;
  reassert += terminal_sequence::kPlainAttributes;
  reassert += terminal_sequence::kHomeAndErase;
  g_reassertSequence.Set(reassert);
  g_setUpSequence.Set((c.titleStack ? std::string(terminal_sequence::kSaveTitle) : std::string()) + reassert);
}

volatile std::sig_atomic_t& g_terminalTaken = g_posixSignalPath.terminalTaken;
int& g_modeFd = g_posixSignalPath.modeFd;
int& g_screenFd = g_posixSignalPath.screenFd;
struct termios& g_savedMode = g_posixSignalPath.savedMode;
bool& g_exitHooksInstalled = g_posixSignalPath.exitHooksInstalled;
std::terminate_handler& g_previousTerminate = g_posixSignalPath.previousTerminate;

void RestoreAtExit() { RestoreTerminal(); }

[[noreturn]] void RestoreOnTerminate() {
  RestoreTerminal();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

void InstallExitHooks() {
  if (g_exitHooksInstalled) return;
  g_exitHooksInstalled = true;
  std::atexit(&RestoreAtExit);
  g_previousTerminate = std::set_terminate(&RestoreOnTerminate);
}

}  // namespace

void RestoreTerminal() noexcept {
  if (!g_terminalTaken) return;
  g_terminalTaken = 0;
  int saved = errno;
  WriteAll(g_screenFd, g_restoreSequence.bytes, g_restoreSequence.length);
  // Keys typed into the console and never read belong to it, not to the shell.
  SysSetMode(g_modeFd, TCSAFLUSH, &g_savedMode);
  errno = saved;
}

namespace {

// ---------------------------------------------------------------------------
// The backend
// ---------------------------------------------------------------------------

constexpr int kEscapeWaitMilliseconds = 50;
constexpr long kDoubleClickMilliseconds = 500;
constexpr size_t kInputCapacity = 4096;

long MonotonicMilliseconds() {
  struct timespec now;
  PosixSystemCalls().clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

// What one terminal cell of the view shows.
struct ShownCell {
  enum Kind : uint8_t { Unknown, Narrow, WideStart, WideRest };
  Kind kind = Unknown;
  uint8_t first = 0;
  uint8_t second = 0;
  CellColour text;
  CellColour background;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend(int inputFd, int outputFd, volatile std::sig_atomic_t* breakFlag)
      : in_(inputFd), out_(outputFd), breakFlag_(breakFlag) {
    buffer_.reserve(32 * 1024);
  }
  ~TerminalBackend() override { Close(); }

  bool Open() {
    if (g_terminalTaken) return false;  // one console terminal per process
    if (!PosixSystemCalls().isatty(in_) || SysGetMode(in_, &g_savedMode) != 0) return false;
    capabilities_ = TerminalCapabilitiesFor(std::getenv("TERM"));
    MakeSequences(capabilities_);
    g_modeFd = in_;
    g_screenFd = out_;
    if (!EnterRawMode()) return false;
    InstallExitHooks();
    InstallConsoleSignals(breakFlag_, true);
    open_ = true;
    QuerySize();
    WriteNow(g_setUpSequence.bytes, g_setUpSequence.length);
    return true;
  }

  void Present(const ConsoleFrame& frame) override {
    if (!open_ || hungUp_) return;
    buffer_.clear();
    buffer_ += capabilities_.hideCursor;
    if (sizeChanged_) {
      sizeChanged_ = false;
      QuerySize();
      buffer_ += terminal_sequence::kPlainAttributes;
      buffer_ += terminal_sequence::kHomeAndErase;
      colourKnown_ = false;
      Invalidate();
    }
    if (FollowCursor(frame.cursorColumn, frame.cursorRow)) Invalidate();
    if (frame.scrolledRows > 0 && !allUnknown_) ScrollShown(frame.scrolledRows);
    allUnknown_ = false;
    for (int row = 0; row < viewRows_; ++row) DrawRow(frame.cells, row);
    if (frame.caretVisible) {
      MoveTo(frame.cursorRow - originRow_, frame.cursorColumn - originColumn_);
      if (capabilities_.cursorShape && frame.overwriteCaret != blockCursor_) {
        // Overwrite mode shows a blinking block, insert mode the set-up's bar.
        buffer_ += frame.overwriteCaret ? terminal_sequence::kBlockCursorShape : terminal_sequence::kBarCursorShape;
        blockCursor_ = frame.overwriteCaret;
      }
      buffer_ += capabilities_.showCursor;
    }
    Flush();
  }

  void WriteStream(const char*, size_t) override {}

  void Beep() override { WriteNow("\a", 1); }

  void SetTitle(const char* shiftJis, size_t count) override {
    if (capabilities_.titleStart.empty()) return;
    std::string title;
    if (stream_ == StreamEncoding::ShiftJis) {
      title.assign(shiftJis, count);
    } else {
      encoding_.TextToUtf8(shiftJis, count, title);
    }
    for (char& c : title)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    std::string sequence = capabilities_.titleStart + title + capabilities_.titleEnd;
    WriteNow(sequence.data(), sequence.size());
  }

  void SetMouseReporting(bool on) override {
    lastPress_ = -1;
    if (!capabilities_.mouse) return;
    const std::string_view sequence = on ? terminal_sequence::kMouseOn : terminal_sequence::kMouseOff;
    WriteNow(sequence.data(), sequence.size());
  }

  // OSC 52: the terminal (or tmux, with set-clipboard on) takes the text.
  bool CopyToClipboard(const char* shiftJis, size_t count) override {
    if (!capabilities_.clipboard) return false;
    std::string utf8;
    encoding_.TextToUtf8(shiftJis, count, utf8);
    std::string sequence(terminal_sequence::kClipboardStart);
    AppendBase64(utf8, sequence);
    sequence += terminal_sequence::kClipboardEnd;
    WriteNow(sequence.data(), sequence.size());
    return open_ && !hungUp_;
  }

  bool PollEvent(ConsoleEvent* event, bool wait) override {
    for (;;) {
      if (pendingTrail_ >= 0) {
        *event = ConsoleEvent{};
        event->kind = ConsoleEvent::Kind::Byte;
        event->byte = static_cast<uint8_t>(pendingTrail_);
        pendingTrail_ = -1;
        return true;
      }
      if (TakeSignalEvent(event)) return true;
      if (hungUp_ || !open_) {
        *event = ConsoleEvent{};
        event->kind = ConsoleEvent::Kind::HangUp;
        return true;
      }
      if (inputLength_ > 0) {
        bool complete = escapeWaited_ || inputLength_ == kInputCapacity;
        TerminalInput piece = DecodeTerminalInput(input_, inputLength_, complete, stream_);
        if (piece.kind == TerminalInput::Kind::Incomplete) {
          // An Esc alone, or the start of a key's sequence: the rest of a
          // sequence arrives at once, a lone Esc does not.
          InputWait w = WaitForInput(in_, kEscapeWaitMilliseconds);
          if (w == InputWait::Readable) {
            ReadInput();
          } else if (w == InputWait::TimedOut) {
            escapeWaited_ = true;
          }
          continue;
        }
        bool produced = Translate(piece, input_, event);
        std::memmove(input_, input_ + piece.length, inputLength_ - piece.length);
        inputLength_ -= piece.length;
        // What came with bytes that are no character is the rest of them (a
        // pasted text, the second byte of a character in another encoding):
        // typed, a second byte 0x5C would be a "\".
        if (piece.kind == TerminalInput::Kind::Invalid) inputLength_ = 0;
        if (produced) return true;
        continue;
      }
      InputWait w = WaitForInput(in_, wait ? -1 : 0);
      if (w == InputWait::TimedOut) return false;
      if (w == InputWait::Readable) ReadInput();
    }
  }

  // What the backend holds or a signal brought is seen at once; the terminal
  // itself is asked at some pumps only (`PumpLooks`), as a select call costs
  // more than the statements between two pumps: a key typed during a
  // computation waits a few milliseconds at most before it is taken in.
  bool EventMayBeWaitingAtPump() override {
    return pendingTrail_ >= 0 || inputLength_ > 0 || hungUp_ || !open_ || sizeChanged_ ||
           AnyConsoleSignalRaised() || pumpLooks_.Due();
  }

  void Close() override {
    if (!open_) return;
    open_ = false;
    RemoveConsoleSignals();
    RestoreTerminal();
  }

 private:
  // ----- terminal state -----

  bool EnterRawMode() {
    struct termios raw = g_savedMode;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Keys typed while the program started are kept for the first input.
    if (SysSetMode(in_, TCSANOW, &raw) != 0) return false;
    g_terminalTaken = 1;
    TakeTypeAhead();
    return true;
  }

  // What was typed before raw mode went through the line discipline, which
  // turned Enter into LF (and LF is no key of ours). Those bytes were typed
  // as lines: they are taken now with Enter restored, so that answers typed
  // ahead stay apart. Keys typed from here on arrive raw.
  void TakeTypeAhead() {
    const bool enterWasMapped = (g_savedMode.c_lflag & ICANON) && (g_savedMode.c_iflag & ICRNL);
    while (inputLength_ < kInputCapacity && WaitForInput(in_, 0) == InputWait::Readable) {
      const size_t before = inputLength_;
      ReadInput();
      if (inputLength_ == before) break;
      if (!enterWasMapped) continue;
      for (size_t i = before; i < inputLength_; ++i)
        if (input_[i] == '\n') input_[i] = '\r';
    }
  }

  void QuerySize() {
    struct winsize size;
    int columns = ScreenColumns;
    int rows = ScreenRows;
    if (SysWindowSize(out_, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      rows = size.ws_row;
    }
    viewColumns_ = columns < ScreenColumns ? columns : ScreenColumns;
    viewRows_ = rows < ScreenRows ? rows : ScreenRows;
    if (originColumn_ > ScreenColumns - viewColumns_) originColumn_ = ScreenColumns - viewColumns_;
    if (originRow_ > ScreenRows - viewRows_) originRow_ = ScreenRows - viewRows_;
  }

  // Hang-up and end requests, the break signal, size changes, stop and
  // continue.
  bool TakeSignalEvent(ConsoleEvent* event) {
    *event = ConsoleEvent{};
    if (TakeConsoleSignal(ConsoleSignal::HangUp)) {
      hungUp_ = true;
      event->kind = ConsoleEvent::Kind::HangUp;
      return true;
    }
    if (TakeConsoleSignal(ConsoleSignal::Interrupt)) {
      event->kind = ConsoleEvent::Kind::Interrupt;
      return true;
    }
    bool repaint = false;
    if (TakeConsoleSignal(ConsoleSignal::Stop)) {
      // Stopped with the terminal given back, as the shell expects; taken
      // again when continued.
      RestoreTerminal();
      StopProcessForSignal();
      TakeConsoleSignal(ConsoleSignal::Continue);
      if (EnterRawMode()) WriteNow(g_setUpSequence.bytes, g_setUpSequence.length);
      blockCursor_ = false;
      repaint = true;
    }
    if (TakeConsoleSignal(ConsoleSignal::Continue)) {
      // Stopped by someone else: whoever had the terminal meanwhile may have
      // changed its mode.
      if (EnterRawMode()) WriteNow(g_reassertSequence.bytes, g_reassertSequence.length);
      blockCursor_ = false;
      repaint = true;
    }
    if (TakeConsoleSignal(ConsoleSignal::Resize)) repaint = true;
    if (!repaint) return false;
    sizeChanged_ = true;
    event->kind = ConsoleEvent::Kind::Resize;
    return true;
  }

  void ReadInput() {
    escapeWaited_ = false;
    if (inputLength_ == kInputCapacity) return;
    ssize_t n = SysRead(in_, input_ + inputLength_, kInputCapacity - inputLength_);
    if (n > 0) {
      inputLength_ += static_cast<size_t>(n);
    } else if (n == 0 || errno != EAGAIN) {
      hungUp_ = true;  // the terminal is gone (end of file or EIO)
    }
  }

  // One decoded piece as the window's event; false when it means nothing.
  bool Translate(const TerminalInput& piece, const uint8_t* bytes, ConsoleEvent* event) {
    *event = ConsoleEvent{};
    switch (piece.kind) {
      case TerminalInput::Kind::Ascii:
        event->kind = ConsoleEvent::Kind::Byte;
        event->byte = piece.code;
        return true;
      case TerminalInput::Kind::Utf8: {
        // What an input method sends arrives here too: both bytes of the
        // Shift-JIS character are queued, in order.
        char sjis[2];
        size_t n = encoding_.CharacterToShiftJis(bytes, piece.length, sjis);
        if (n == 0) {
          Beep();  // no Shift-JIS form: the character cannot be typed
          return false;
        }
        event->kind = ConsoleEvent::Kind::Byte;
        event->byte = static_cast<uint8_t>(sjis[0]);
        if (n == 2) pendingTrail_ = static_cast<uint8_t>(sjis[1]);
        return true;
      }
      case TerminalInput::Kind::ShiftJis:
        event->kind = ConsoleEvent::Kind::Byte;
        event->byte = bytes[0];
        if (piece.length == 2) pendingTrail_ = bytes[1];
        return true;
      case TerminalInput::Kind::Invalid: {
        // The answer being typed is refused (the window asks again). Where
        // standard error is no terminal it hears which byte it was; on the
        // terminal it would draw over the console.
        if (!PosixSystemCalls().isatty(2)) {
          char line[120];
          std::snprintf(line, sizeof line, "dovrelt: the answer was not taken: byte 0x%02X is not %s\n",
                        bytes[0], stream_ == StreamEncoding::Utf8 ? "UTF-8" : "Shift-JIS");
          WriteToStandardError(line, std::strlen(line));
        }
        event->kind = ConsoleEvent::Kind::Unreadable;
        return true;
      }
      case TerminalInput::Kind::Key:
        event->kind = ConsoleEvent::Kind::Key;
        event->key = piece.key;
        event->shift = piece.shift;
        return true;
      case TerminalInput::Kind::Mouse: {
        // Terminals report presses; two of the same button close together
        // are the double-click.
        if (!piece.pressed) return false;
        long now = MonotonicMilliseconds();
        if (lastPress_ >= 0 && piece.button == lastButton_ && now - lastPress_ <= kDoubleClickMilliseconds) {
          lastPress_ = -1;
          event->kind = ConsoleEvent::Kind::DoubleClick;
          return true;
        }
        lastPress_ = now;
        lastButton_ = piece.button;
        return false;
      }
      default:
        return false;
    }
  }

  // ----- drawing -----

  void Invalidate() {
    for (auto& row : shown_)
      for (auto& cell : row) cell.kind = ShownCell::Unknown;
    allUnknown_ = true;
  }

  bool FullView() const { return viewColumns_ == ScreenColumns && viewRows_ == ScreenRows; }

  // Keeps the cursor inside the view; true when the view moved.
  bool FollowCursor(int column, int row) {
    int oldColumn = originColumn_;
    int oldRow = originRow_;
    if (column < originColumn_) originColumn_ = column;
    if (column >= originColumn_ + viewColumns_) originColumn_ = column - viewColumns_ + 1;
    if (row < originRow_) originRow_ = row;
    if (row >= originRow_ + viewRows_) originRow_ = row - viewRows_ + 1;
    return originColumn_ != oldColumn || originRow_ != oldRow;
  }

  // The grid moved up: with the whole grid in view, let the terminal move
  // its picture too (inside a scroll region of the grid's rows, so a taller
  // terminal keeps its lower rows), and draw only the new rows.
  void ScrollShown(uint32_t rows) {
    if (!FullView() || rows >= ScreenRows || !capabilities_.scrollRegion) {
      Invalidate();
      return;
    }
    SetColours(WhiteColour, BlackColour);
    // The grid's rows as the scroll region, the cursor on its last row.
    buffer_ += terminal_sequence::kCsi;
    buffer_ += "1;";
    AppendNumber(ScreenRows);
    buffer_ += 'r';
    buffer_ += terminal_sequence::kCsi;
    AppendNumber(ScreenRows);
    buffer_ += ";1H";
    buffer_.append(rows, '\n');
    buffer_ += terminal_sequence::kWholeScreenScrolls;
    for (int row = 0; row < ScreenRows; ++row) {
      for (int column = 0; column < ScreenColumns; ++column) {
        if (row + static_cast<int>(rows) < ScreenRows) {
          shown_[row][column] = shown_[row + rows][column];
        } else {
          ShownCell blank;
          blank.kind = ShownCell::Narrow;
          blank.first = ' ';
          blank.text = WhiteColour;
          blank.background = BlackColour;
          shown_[row][column] = blank;
        }
      }
    }
    cursorKnown_ = false;
  }

  // What view cell (row, column) should show: the grid cell there, with
  // double-byte characters cut by the view's edges, and halves whose partner
  // was overwritten, shown as blanks.
  ShownCell Wanted(const ScreenCell* cells, int row, int column) const {
    int gridRow = originRow_ + row;
    int gridColumn = originColumn_ + column;
    const ScreenCell* line = cells + gridRow * ScreenColumns;
    const ScreenCell& cell = line[gridColumn];
    ShownCell wanted;
    wanted.text = cell.text;
    wanted.background = cell.background;
    wanted.kind = ShownCell::Narrow;
    wanted.first = cell.byte;
    if (cell.role == CellRole::LeadByte) {
      bool paired = gridColumn + 1 < ScreenColumns && line[gridColumn + 1].role == CellRole::TrailByte;
      if (paired && column + 1 < viewColumns_) {
        wanted.kind = ShownCell::WideStart;
        wanted.second = line[gridColumn + 1].byte;
      } else {
        wanted.first = ' ';
      }
    } else if (cell.role == CellRole::TrailByte) {
      bool paired = gridColumn > 0 && line[gridColumn - 1].role == CellRole::LeadByte;
      if (paired && column > 0) {
        wanted.kind = ShownCell::WideRest;
        wanted.first = line[gridColumn - 1].byte;
        wanted.second = cell.byte;
      } else {
        wanted.first = ' ';
      }
    }
    return wanted;
  }

  void DrawRow(const ScreenCell* cells, int row) {
    ShownCell wanted[ScreenColumns];
    bool changed[ScreenColumns];
    for (int column = 0; column < viewColumns_; ++column) {
      wanted[column] = Wanted(cells, row, column);
      changed[column] = !(wanted[column] == shown_[row][column]);
    }
    // A double-byte character is drawn whole, and drawing over half of one
    // on the terminal takes the other half too: spread the changes over
    // both halves, old and new.
    for (bool spread = true; spread;) {
      spread = false;
      for (int column = 0; column < viewColumns_; ++column) {
        if (!changed[column]) continue;
        const ShownCell& now = shown_[row][column];
        if ((wanted[column].kind == ShownCell::WideRest || now.kind == ShownCell::WideRest) && column > 0 &&
            !changed[column - 1])
          changed[column - 1] = spread = true;
        if ((wanted[column].kind == ShownCell::WideStart || now.kind == ShownCell::WideStart) &&
            column + 1 < viewColumns_ && !changed[column + 1])
          changed[column + 1] = spread = true;
      }
    }
    for (int column = 0; column < viewColumns_; ++column) {
      if (!changed[column]) continue;
      const ShownCell& cell = wanted[column];
      MoveTo(row, column);
      SetColours(cell.text, cell.background);
      if (cell.kind == ShownCell::WideStart) {
        DrawWide(cell.first, cell.second, row, column);
        shown_[row][column] = cell;
        shown_[row][column + 1] = wanted[column + 1];
        ++column;
        cursorKnown_ = false;  // placed explicitly before the next cell
      } else {
        DrawNarrow(cell.first);
        shown_[row][column] = cell;
        ++cursorColumn_;
      }
    }
  }

  void DrawWide(uint8_t first, uint8_t second, int row, int column) {
    uint8_t pair[2] = {first, second};
    char utf8[4];
    size_t n = 0;
    if (stream_ == StreamEncoding::ShiftJis) {
      utf8[0] = static_cast<char>(first);  // a Shift-JIS terminal takes the cell's own bytes
      utf8[1] = static_cast<char>(second);
      n = 2;
    } else {
      n = encoding_.CharacterToUtf8(pair, 2, utf8);
    }
    if (capabilities_.eraseCharacters) {
      buffer_ += terminal_sequence::kEraseTwoCharacters;
    } else {
      // Two blanks, and back: the same erase with plain drawing.
      buffer_ += "  ";
      cursorKnown_ = false;
      MoveTo(row, column);
    }
    if (n == 0) {
      buffer_ += "\xe3\x80\x93";  // the geta mark stands for a character without a glyph
    } else {
      buffer_.append(utf8, n);
    }
  }

  void DrawNarrow(uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) {
      buffer_ += static_cast<char>(byte);
      return;
    }
    char utf8[4];
    size_t n = 0;
    if (byte >= 0xA1 && byte <= 0xDF) {
      utf8[0] = static_cast<char>(byte);
      n = stream_ == StreamEncoding::ShiftJis ? 1 : encoding_.CharacterToUtf8(&byte, 1, utf8);
    }
    if (n == 0) {
      buffer_ += ' ';  // control bytes and bytes without a character
    } else {
      buffer_.append(utf8, n);
    }
  }

  void MoveTo(int row, int column) {
    if (cursorKnown_ && row == cursorRow_ && column == cursorColumn_) return;
    buffer_ += terminal_sequence::kCsi;
    AppendNumber(row + 1);
    buffer_ += ';';
    AppendNumber(column + 1);
    buffer_ += 'H';
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
  }

  // White on black is the terminal's own default colours; anything else is
  // given exactly.
  void SetColours(CellColour text, CellColour background) {
    if (colourKnown_ && text == text_ && background == background_) return;
    colourKnown_ = true;
    text_ = text;
    background_ = background;
    if (text == WhiteColour && background == BlackColour) {
      buffer_ += terminal_sequence::kPlainAttributes;
      return;
    }
    if (capabilities_.colours == 0) {
      // No colours: a background lighter than the text is shown inverse.
      auto light = [](CellColour c) { return 299 * c.red + 587 * c.green + 114 * c.blue; };
      buffer_ += light(background) > light(text) ? terminal_sequence::kInverseAttributes
                                                 : terminal_sequence::kPlainAttributes;
      return;
    }
    buffer_ += terminal_sequence::kDirectTextColour;
    AppendColour(text);
    buffer_ += terminal_sequence::kDirectBackgroundColour;
    AppendColour(background);
    buffer_ += 'm';
  }

  void AppendColour(CellColour c) {
    AppendNumber(c.red);
    buffer_ += ';';
    AppendNumber(c.green);
    buffer_ += ';';
    AppendNumber(c.blue);
  }

  void AppendNumber(unsigned value) {
    char digits[kDecimalDigitsCapacity];
    buffer_.append(digits, FormatDecimal(value, digits));
  }

  void Flush() {
    WriteNow(buffer_.data(), buffer_.size());
    buffer_.clear();
    cursorKnown_ = false;  // the caret was placed or the cursor hidden after the last cell
  }

  void WriteNow(const char* bytes, size_t count) {
    if (!open_ || hungUp_) return;
    if (!WriteAll(out_, bytes, count)) hungUp_ = true;
  }

  int in_;
  int out_;
  volatile std::sig_atomic_t* breakFlag_;
  ConsoleEncoding encoding_;
  StreamEncoding stream_ = StreamEncodingFromEnvironment();
  TerminalCapabilities capabilities_;
  bool open_ = false;
  bool hungUp_ = false;
  bool sizeChanged_ = false;

  // input
  uint8_t input_[kInputCapacity];
  size_t inputLength_ = 0;
  bool escapeWaited_ = false;
  int pendingTrail_ = -1;
  PumpLooks pumpLooks_;
  long lastPress_ = -1;
  uint8_t lastButton_ = 0;

  // output
  std::string buffer_;
  ShownCell shown_[ScreenRows][ScreenColumns];
  bool allUnknown_ = true;
  int viewColumns_ = ScreenColumns;
  int viewRows_ = ScreenRows;
  int originColumn_ = 0;
  int originRow_ = 0;
  bool cursorKnown_ = false;
  bool blockCursor_ = false;  // the cursor's shape is the block (else the set-up's bar)
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool colourKnown_ = false;
  CellColour text_;
  CellColour background_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> OpenTerminalBackend(int inputFd, int outputFd,
                                                    volatile std::sig_atomic_t* breakFlag) {
  auto backend = std::make_unique<TerminalBackend>(inputFd, outputFd, breakFlag);
  if (!backend->Open()) return nullptr;
  return backend;
}

}  // namespace dovrelt

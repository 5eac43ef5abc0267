// What the console window draws to and takes its events from.
//
// The window model (console/) keeps the 80 x 24 grid of Shift-JIS cells and
// decides everything about it; a backend only shows the grid and reports what
// the user did. There are two: a terminal in raw mode, and a plain byte
// stream for when standard input or output is not a terminal. Tests use a
// double of this interface.
//
// The grid's cell type lives here, below the model, so that a backend can be
// handed the cells themselves rather than a copy in its own format.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace dovrelt {

// ---------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------

inline constexpr uint16_t ScreenColumns = 80;
inline constexpr uint16_t ScreenRows = 24;

enum class CellRole : uint8_t { SingleByte = 0, LeadByte = 1, TrailByte = 2 };

struct CellColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

inline constexpr CellColour WhiteColour{255, 255, 255};
inline constexpr CellColour BlackColour{0, 0, 0};

struct ScreenCell {
  uint8_t byte = 0x20;
  CellRole role = CellRole::SingleByte;
  CellColour text = WhiteColour;
  CellColour background = BlackColour;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// One picture of the window: the whole grid (the truth), how far it has
// moved up since the previous picture, and the caret. `overwriteCaret` is
// set while a line is typed in overwrite mode: a backend that can shows the
// caret larger then, as a text console does.
struct ConsoleFrame {
  const ScreenCell* cells = nullptr;  // ScreenRows * ScreenColumns, row by row
  uint32_t scrolledRows = 0;
  uint16_t cursorColumn = 0;
  uint16_t cursorRow = 0;
  bool caretVisible = false;
  bool overwriteCaret = false;
};

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

// Keys that are not characters.
enum class PlatformKey : uint8_t {
  Home, End, Insert, Delete, Left, Right, Up, Down, PageUp, PageDown, Clear, Execute,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum class ModifierKey : uint8_t { Shift, Ctrl };

// The control code of Ctrl+C, which a backend also gives for the keys that
// mean the same (Ctrl+Break): the console takes it as its break key.
inline constexpr uint8_t kControlCByte = 3;

struct ConsoleEvent {
  enum class Kind : uint8_t {
    Byte,         // one byte of typed Shift-JIS text, or a control code (Enter 13, Ctrl+letter 1..26)
    Key,          // a key that is not a character; `shift` tells whether Shift was held with it
    Modifier,     // Shift or Ctrl pressed (`pressed`) or released
    DoubleClick,  // a mouse button double-clicked in the window
    Resize,       // the window changed size: present the grid again
    Interrupt,    // a break signal arrived (taken like Ctrl+C)
    HangUp,       // the window went away (terminal hang-up, or a request to end)
    EndOfInput,   // no more keys can ever come
    Unreadable,   // bytes that are no character of the terminal's or the stream's encoding: the answer is refused
  };
  Kind kind = Kind::Byte;
  uint8_t byte = 0;
  PlatformKey key = PlatformKey::Home;
  ModifierKey modifier = ModifierKey::Shift;
  bool shift = false;
  bool pressed = false;
};

// How a backend that must ask the system for its events (the terminal, the
// Windows window) spaces the statement hook's looks: the system is asked at
// every kPumpsPerSystemLook-th pump.
class PumpLooks {
 public:
  static constexpr uint32_t kPumpsPerSystemLook = 64;
  // Whether this pump asks the system.
  bool Due() {
    if (++pumps_ < kPumpsPerSystemLook) return false;
    pumps_ = 0;
    return true;
  }

 private:
  uint32_t pumps_ = 0;
};

// ---------------------------------------------------------------------------
// The interface
// ---------------------------------------------------------------------------

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Shows the frame. Only what differs from what is already shown is drawn.
  virtual void Present(const ConsoleFrame& frame) = 0;

  // The bytes of one `ConsoleWrite` exactly as written (Shift-JIS, CR LF
  // included), and the text of an accepted input line. A stream shows these;
  // a terminal ignores them and draws the cells.
  virtual void WriteStream(const char* bytes, size_t count) = 0;

  virtual void Beep() = 0;
  virtual void SetTitle(const char* shiftJis, size_t count) = 0;

  // Whether mouse clicks are reported (only during a wait for any key).
  virtual void SetMouseReporting(bool on) = 0;

  // Puts Shift-JIS text (CR LF line ends) on the clipboard. False when the
  // backend has no clipboard.
  virtual bool CopyToClipboard(const char* shiftJis, size_t count) = 0;

  // The next event. With `wait` false it returns false at once when nothing
  // is ready; with `wait` true it blocks until there is one (and returns
  // true). The keyboard is read only here.
  virtual bool PollEvent(ConsoleEvent* event, bool wait) = 0;

  // False only when `PollEvent` without waiting would return false at once
  // and change nothing: the caller then skips it. A backend that cannot tell
  // cheaply (it must ask the system) answers true.
  virtual bool EventMayBeWaiting() { return true; }

  // The same question from the statement hook's pump, which comes every few
  // statements of a computation: a backend that must ask the system may ask
  // it at some of these looks only and answer false in between (the
  // terminal and the Windows window ask at every 64th).
  virtual bool EventMayBeWaitingAtPump() { return EventMayBeWaiting(); }

  // Takes the terminal back to how it was found. Idempotent; the destructor
  // calls it too.
  virtual void Close() = 0;
};

// Why no backend could be opened: the start-up's box for each.
enum class ConsoleOpenFailure : uint8_t {
  CannotOpenWindow,  // the window's class could not be made
  NotEnoughMemory,   // the window itself could not be made
};

// The backend that fits the process: the terminal when standard input and
// standard output are both terminals (and TERM is not "dumb"), otherwise the
// plain stream; on Windows the console window unless standard input or
// output is a pipe or a file. `breakFlag` is set from the break signal's
// handler. nullptr (only where a window is opened) with `failure` set.
std::unique_ptr<ConsoleBackend> OpenConsoleBackend(volatile std::sig_atomic_t* breakFlag,
                                                   ConsoleOpenFailure* failure = nullptr);

// The two backends on given descriptors. The terminal one returns nullptr
// when `inputFd` is not a terminal that can be put into raw mode.
std::unique_ptr<ConsoleBackend> OpenTerminalBackend(int inputFd, int outputFd,
                                                    volatile std::sig_atomic_t* breakFlag);
std::unique_ptr<ConsoleBackend> OpenPlainStreamBackend(int inputFd, int outputFd,
                                                       volatile std::sig_atomic_t* breakFlag);

}  // namespace dovrelt

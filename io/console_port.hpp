// What the input and output statements need from the console window.
// The console layer implements it; tests fill it with a double.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dovrelt {

// What `ConsoleReadLine` came back with: a line; no line, because what was
// typed is no text (bytes that are no character of the terminal's or the
// stream's encoding: the answer is asked for again); or the window gone.
enum class LineRead { Taken, Refused, WindowGone };

// The console's line width for output layout.
inline constexpr uint16_t ConsolePrintWidth = 80;

class ConsolePort {
 public:
  virtual ~ConsolePort() = default;

  // Result of resolving a statement's window designation.
  enum class Designation { Ok, Unknown, Gone, NotTextWindow, NotTextMode };
  virtual Designation CheckWindow() const = 0;

  // The `ConsoleCursor` column (0..79), read afresh for every item.
  virtual uint16_t CursorColumn() const = 0;

  // `ConsoleWrite`: never fails while the window exists.
  virtual void Write(const char* bytes, size_t count) = 0;

  // `ConsoleReadLine`: edits one line of at most `maximum` bytes into
  // `buffer` (no line end); `length` is 0 unless the line was taken.
  virtual LineRead ReadLine(char* buffer, size_t maximum, size_t* length) = 0;

  // Whether a key code waits in the `KeyQueue` (end query of "KYBD:").
  virtual bool KeyWaiting() const = 0;

  // The window went away during an input wait: ends the run quietly, as after
  // the last statement. Does not return.
  [[noreturn]] virtual void EndRunWindowGone() = 0;
};

// The console of the run; nullptr while there is none.
ConsolePort* CurrentConsolePort();
void SetConsolePort(ConsolePort* port);

}  // namespace dovrelt

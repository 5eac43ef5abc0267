// The `ConsoleWindow`: the one text window of the run.
//
// It owns the screen (buffer, cursor, scroll region, colours, pending first
// byte), the `KeyQueue` with the key intake, the caret state and the line
// editor, and the backend that shows the screen and delivers the keyboard.
// It is what the statements see as their console (`ConsolePort`, registered
// with `SetConsolePort` for its lifetime), and what the run control drives:
// `PumpWaitingMessages` is the statement hook's pump, `HandleWaitingMessages`
// the termination's last look, `WaitForAnyKey` ends the break and error
// reports, `Close` is the termination's closing.
//
// Window messages (keys, resizes, the window going away) are handled only in
// those two, `ConsoleReadLine` and `WaitForAnyKey`; between
// them nothing reads the keyboard, so the console costs a statement nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/key_intake.hpp"
#include "console/key_queue.hpp"
#include "console/line_editor.hpp"
#include "console/raise_sites.hpp"
#include "console/screen_buffer.hpp"
#include "io/console_port.hpp"
#include "platform/console_backend.hpp"

namespace dovrelt {

class ConsoleWindow final : public ConsolePort {
 public:
  // Shows the empty grid and becomes the current console. `title` is the
  // `ProgramName` (Shift-JIS).
  ConsoleWindow(std::unique_ptr<ConsoleBackend> backend, std::string_view title);
  ~ConsoleWindow() override;
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  // The window of the run; nullptr when there is none.
  static ConsoleWindow* Current();

  // ----- what the statements use (`ConsolePort`) -----

  Designation CheckWindow() const override { return exists_ ? Designation::Ok : Designation::Gone; }
  uint16_t CursorColumn() const override { return screen_.cursor.column; }

  // `ConsoleWrite`. Does nothing once the window is gone.
  void Write(const char* bytes, size_t count) override;

  // `ConsoleReadLine`. False for `WindowGone`. Code 3 runs the break
  // procedure; code 24 raises 98 at `kLineEditorBreakLocation`.
  LineRead ReadLine(char* buffer, size_t maximum, size_t* length) override;

  bool KeyWaiting() const override { return !queue_.Empty(); }
  [[noreturn]] void EndRunWindowGone() override;

  // ----- what the run control uses -----

  // Handles every waiting message without blocking. True when the quit
  // message was among them (the window has gone; also on every later call).
  bool HandleWaitingMessages();
  // The same from the statement hook's pump: a backend that must ask the
  // system may leave it to a later pump (`EventMayBeWaitingAtPump`).
  bool PumpWaitingMessages();

  // `WaitForAnyKey`: writes `text`, empties the queue and waits for one key
  // code or a double-click, then empties the queue and writes CR LF. Ends the
  // run through the window-gone routine if the window goes away.
  void WaitForAnyKey(const char* text, size_t count);

  // `ClearTypeAhead`.
  void ClearTypeAhead() { queue_.Clear(); }

  // Whether the window still exists.
  bool Exists() const { return exists_; }
  // Whether it went away because no more keys could come (the plain
  // stream's input ended), not because it was closed.
  bool InputEnded() const { return inputEnded_; }

  // Closes the window without asking (the terminal is given back).
  void Close();

  // ----- for inspection -----

  const ConsoleScreen& Screen() const { return screen_; }
  bool CaretVisible() const { return caretVisible_; }
  bool InsertMode() const { return editor_.State().insertMode; }

 private:
  enum class Handled { Nothing, CodeQueued, DoubleClick, Unreadable, Quit };

  Handled HandleEvent(const ConsoleEvent& event);
  // The loop of both, kept out of their quick returns.
  [[gnu::noinline]] bool HandleEachWaitingMessage();
  enum class KeyRead { Code, Unreadable, Gone };
  KeyRead ReadKey(uint8_t* code);
  void Present();
  void GoAway();

  class CaretShown;
  class MouseReported;

  std::unique_ptr<ConsoleBackend> backend_;
  ConsoleScreen screen_;
  KeyQueue queue_;
  KeyIntake intake_;
  LineEditor editor_{screen_};
  bool exists_ = true;
  bool inputEnded_ = false;
  bool caretVisible_ = false;
  bool lineEditing_ = false;  // between the editor's Start and Stop
  uint32_t presentedScrolls_ = 0;
};

// The caret shown for the length of an input wait; the previous state comes
// back at the end, also when the wait is left by a raise or a break.
class ConsoleWindow::CaretShown {
 public:
  explicit CaretShown(ConsoleWindow& window) : window_(window), previous_(window.caretVisible_) {
    window_.caretVisible_ = true;
    window_.Present();
  }
  ~CaretShown() { Restore(); }
  CaretShown(const CaretShown&) = delete;
  CaretShown& operator=(const CaretShown&) = delete;
  void Restore() {
    if (restored_) return;
    restored_ = true;
    window_.caretVisible_ = previous_;
    window_.Present();
  }

 private:
  ConsoleWindow& window_;
  bool previous_;
  bool restored_ = false;
};

// Mouse reporting on for the length of a wait for any key.
class ConsoleWindow::MouseReported {
 public:
  explicit MouseReported(ConsoleWindow& window) : window_(window) {
    if (window_.exists_) window_.backend_->SetMouseReporting(true);
  }
  ~MouseReported() {
    if (window_.exists_) window_.backend_->SetMouseReporting(false);
  }
  MouseReported(const MouseReported&) = delete;
  MouseReported& operator=(const MouseReported&) = delete;

 private:
  ConsoleWindow& window_;
};

// Opens the console of the run on the backend that fits the process (the
// terminal, or the plain stream) and makes it the current console. The break
// signal of the plain stream sets the `BreakRequest`.
std::unique_ptr<ConsoleWindow> OpenConsoleWindow(std::string_view title);

}  // namespace dovrelt

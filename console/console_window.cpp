// The console window: writing, reading a line (`ConsoleReadLine`), the
// message handling of the statement hook's pump, and closing.
#include "console/console_window.hpp"

#include <cstring>

#include "console/break_request.hpp"
#include "console/console_state_data.hpp"
#include "console/key_codes.hpp"
#include "console/run_seams.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

// This is a reference, not a copy: assigning it writes the slot in `g_consoleState`, so anything
// else that reads or resets that struct deals with the same pointer.
ConsoleWindow*& g_current = g_consoleState.currentWindow;

}  // namespace

ConsoleWindow::ConsoleWindow(std::unique_ptr<ConsoleBackend> backend, std::string_view title)
    : backend_(std::move(backend)) {
  backend_->SetTitle(title.data(), title.size());
  Present();
  g_current = this;
  // Registration comes last, so the statements can reach the window only once it has its title and
  // a first frame.
  SetConsolePort(this);
}

ConsoleWindow::~ConsoleWindow() {
  Close();
  // Only the window still registered clears the slot and the port. If a newer window has taken
  // over, its registration stays.
  if (g_current == this) {
    g_current = nullptr;
    SetConsolePort(nullptr);
  }
}

ConsoleWindow* ConsoleWindow::Current() { return g_current; }

void ConsoleWindow::Write(const char* bytes, size_t count) {
  if (!exists_ || count == 0) return;
  ConsoleWrite(screen_, bytes, count);
  backend_->WriteStream(bytes, count);
  Present();
}

void ConsoleWindow::EndRunWindowGone() { CallEndRunWindowGone(); }

void ConsoleWindow::Close() {
  if (!exists_) return;
  // Cleared before the backend is closed, so a second call, such as the destructor's after
  // `GoAway`, returns at once.
  exists_ = false;
  backend_->Close();
}

void ConsoleWindow::GoAway() { Close(); }

void ConsoleWindow::Present() {
  if (!exists_) return;
  ConsoleFrame frame;
  frame.cells = screen_.buffer.Cells();
  // The count of scrolls since the last frame, not the total: 7 at the last frame and 9 now gives
  // 2. Updating `presentedScrolls_` right after keeps a scroll from being reported twice.
  frame.scrolledRows = screen_.buffer.ScrollCount() - presentedScrolls_;
  presentedScrolls_ = screen_.buffer.ScrollCount();
  frame.cursorColumn = screen_.cursor.column;
  frame.cursorRow = screen_.cursor.row;
  frame.caretVisible = caretVisible_;
  frame.overwriteCaret = caretVisible_ && lineEditing_ && !editor_.State().insertMode;
  backend_->Present(frame);
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

ConsoleWindow::Handled ConsoleWindow::HandleEvent(const ConsoleEvent& event) {
  switch (event.kind) {
    case ConsoleEvent::Kind::Interrupt: {
      // The break signal of a stream counts as Ctrl+C typed.
      ConsoleEvent ctrlC;
      // Sent round again as a byte, the signal passes through the key intake and the queue, and
      // keeps its place behind codes typed earlier.
      ctrlC.kind = ConsoleEvent::Kind::Byte;
      ctrlC.byte = key_code::kBreak;
      return HandleEvent(ctrlC);
    }
    case ConsoleEvent::Kind::Byte:
    case ConsoleEvent::Kind::Key:
    case ConsoleEvent::Kind::Modifier: {
      KeyIntakeResult result = intake_.Take(event);
      if (result.action == KeyIntakeResult::Action::CopyScreenText) {
        std::string text = CopyScreenText(screen_.buffer);
        backend_->CopyToClipboard(text.data(), text.size());
        return Handled::Nothing;
      }
      if (result.action != KeyIntakeResult::Action::QueueCode) return Handled::Nothing;
      if (!queue_.Put(result.code)) {
        backend_->Beep();
        return Handled::Nothing;
      }
      return Handled::CodeQueued;
    }
    case ConsoleEvent::Kind::DoubleClick:
      return Handled::DoubleClick;
    case ConsoleEvent::Kind::Resize:
      Present();
      return Handled::Nothing;
    case ConsoleEvent::Kind::Unreadable:
      return Handled::Unreadable;
    case ConsoleEvent::Kind::EndOfInput:
      // Must run before `GoAway`, which clears `exists_`. An end of input arriving after the
      // window was closed is therefore not recorded as the cause, and a hang-up never is.
      if (exists_) inputEnded_ = true;
      GoAway();
      return Handled::Quit;
    case ConsoleEvent::Kind::HangUp:
      GoAway();
      return Handled::Quit;
  }
  return Handled::Nothing;
}

bool ConsoleWindow::HandleWaitingMessages() {
  if (!exists_) return true;
  // Most pumps find nothing: they ask the backend and return, without the
  // frame of the loop below.
  if (!backend_->EventMayBeWaiting()) return false;
  return HandleEachWaitingMessage();
}

bool ConsoleWindow::PumpWaitingMessages() {
  if (!exists_) return true;
  if (!backend_->EventMayBeWaitingAtPump()) return false;
  return HandleEachWaitingMessage();
}

bool ConsoleWindow::HandleEachWaitingMessage() {
  ConsoleEvent event;
  // Only a quit ends the loop early. Key codes stay in the queue for a later read, while
  // double-clicks and unreadable input are passed over here.
  while (backend_->PollEvent(&event, false))
    if (HandleEvent(event) == Handled::Quit) return true;
  return false;
}

// Reading a key: messages are handled one at a time until a code is queued.
ConsoleWindow::KeyRead ConsoleWindow::ReadKey(uint8_t* code) {
  // Codes already queued by a pump are handed out first, without asking the backend. A
  // double-click queues nothing, so the wait goes on.
  while (queue_.Empty()) {
    if (!exists_) return KeyRead::Gone;
    ConsoleEvent event;
    if (!backend_->PollEvent(&event, true)) continue;
    const Handled handled = HandleEvent(event);
    if (handled == Handled::Quit) return KeyRead::Gone;
    if (handled == Handled::Unreadable) return KeyRead::Unreadable;
  }
  return queue_.Take(code) ? KeyRead::Code : KeyRead::Gone;
}

// ---------------------------------------------------------------------------
// `ConsoleReadLine`
// ---------------------------------------------------------------------------

LineRead ConsoleWindow::ReadLine(char* buffer, size_t maximum, size_t* length) {
  *length = 0;
  if (!exists_) return LineRead::WindowGone;
  LineEditor::Outcome outcome;
  bool unreadable = false;
  {
    CaretShown caret(*this);
    // The editor's limit is what bounds the copy at the end, which has no check of its own:
    // `buffer` must hold `maximum` bytes.
    editor_.Start(maximum);
    lineEditing_ = true;
    for (;;) {
      uint8_t code;
      const KeyRead read = ReadKey(&code);
      if (read == KeyRead::Gone) {
        lineEditing_ = false;
        return LineRead::WindowGone;
      }
      if (read == KeyRead::Unreadable) {
        unreadable = true;
        break;
      }
      if (code == key_code::kBreak) {
        // Both are put back before the call because control may not return here. The caret has a
        // guard that would restore it, but `lineEditing_` has none, so the exits clear it by hand.
        lineEditing_ = false;
        caret.Restore();
        CallBreakProcedure();
      }
      outcome = editor_.Feed(code);
      if (outcome == LineEditor::Outcome::Refused) backend_->Beep();
      if (outcome == LineEditor::Outcome::Finished || outcome == LineEditor::Outcome::Cancelled) break;
      Present();
    }
    lineEditing_ = false;
    editor_.Stop();
  }
  if (unreadable) {
    // Bytes that are no text were typed: the line is not taken, nothing of
    // it is echoed, and the caller asks again on the next row.
    backend_->Beep();
    Write("\r\n", 2);
    queue_.Clear();
    return LineRead::Refused;
  }
  std::string_view text = editor_.Text();
  // The editor works on `screen_` directly, so the text goes only to the stream; `Write` would put
  // it on the grid a second time. The line end goes to both.
  backend_->WriteStream(text.data(), text.size());
  Write("\r\n", 2);
  // Raised after the echo but before the copy: a cancelled line leaves `buffer` untouched and the
  // length 0.
  if (outcome == LineEditor::Outcome::Cancelled) RaiseRuntimeError(error_code::kBreak, kLineEditorBreakLocation);
  queue_.Clear();
  // No terminating zero is added; the caller must go by `length`.
  std::memcpy(buffer, text.data(), text.size());
  *length = text.size();
  return LineRead::Taken;
}

std::unique_ptr<ConsoleWindow> OpenConsoleWindow(std::string_view title) {
  // The backend receives the address of the flag itself, so a break can be noted without going
  // through the window. The caller must keep the returned pointer, since destroying the window
  // ends its registration.
  return std::make_unique<ConsoleWindow>(OpenConsoleBackend(&BreakRequest), title);
}

}  // namespace dovrelt

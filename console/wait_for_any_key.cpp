// `WaitForAnyKey`: the key wait that ends the break and error reports.
//
// Any key that queues a code ends it (an arrow key too), and so does a
// double-click; Shift, Ctrl and the function keys queue nothing and do not.
// The window going away ends the run at once, without further output.
#include "console/console_window.hpp"
#include "console/run_seams.hpp"

namespace dovrelt {

void ConsoleWindow::WaitForAnyKey(const char* text, size_t count) {
  if (!exists_) CallEndRunWindowGone();
  Write(text, count);
  queue_.Clear();
  {
    CaretShown caret(*this);
    MouseReported mouse(*this);
    for (;;) {
      ConsoleEvent event;
      if (!backend_->PollEvent(&event, true)) continue;
      Handled handled = HandleEvent(event);
      if (handled == Handled::Quit) CallEndRunWindowGone();
      // Bytes that are no text were typed all the same.
      if (handled == Handled::DoubleClick || handled == Handled::Unreadable || !queue_.Empty()) break;
    }
  }
  queue_.Clear();
  Write("\r\n", 2);
}

}  // namespace dovrelt

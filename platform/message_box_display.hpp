// Showing a message box: a caption, a text and an icon, and a wait until
// the user has seen it.
//
// POSIX draws the box as lines on the terminal and waits for Enter (for any
// key while the terminal is in raw mode); without a terminal the lines go to
// standard error and nothing is waited for. Windows shows a real message box
// (MessageBoxW), unless standard error is a pipe or a file, where the lines
// go as on POSIX.
//
// Async-signal-safe on POSIX (write, read, open, close and tcgetattr only),
// so the processor-exception report may call it.
#pragma once

#include <cstddef>

namespace dovrelt {

// `caption` and `text` are UTF-8; `stopIcon` chooses the stop icon over the
// warning icon; `systemModal` keeps every window of the desktop waiting for
// it (the processor-exception report's box), where the system has such
// boxes. True when the box was shown to a user (and acknowledged); false
// when it only went to standard error.
bool PresentMessageBox(const char* caption, size_t captionLength, const char* text, size_t textLength,
                       bool stopIcon, bool systemModal = false);

}  // namespace dovrelt

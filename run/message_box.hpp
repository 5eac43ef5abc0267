// The message box of the run control and the error report, on a terminal.
//
// A terminal has no boxes: the caption and the text are written to the
// controlling terminal (/dev/tty) as a few plain lines ending with "[OK]",
// and the box is acknowledged with Enter (any key while the terminal is in
// raw mode). Without a controlling terminal the lines go to standard error
// and nothing is waited for. Texts are Shift-JIS; the terminal gets UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace dovrelt {

enum class MessageBoxIcon { Stop, Warning };

// The error report's box has a Help button where the system's boxes have one;
// every other box is plain.
enum class MessageBoxForm { Plain, ErrorReport };

// Shows the box and returns when it has been acknowledged.
void ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon,
                    MessageBoxForm form = MessageBoxForm::Plain);

// The same from a signal handler: caption and text already in UTF-8, only
// async-signal-safe calls. True when the box was on the terminal (false:
// standard error).
bool ShowMessageBoxFromSignal(const char* captionUtf8, size_t captionLength, const char* textUtf8,
                              size_t textLength, MessageBoxIcon icon);

// Tests replace the presenter to see what the run would show (Shift-JIS
// caption and text). nullptr puts the terminal presenter back.
using MessageBoxPresenter = void (*)(std::string_view caption, std::string_view text, MessageBoxIcon icon,
                                     MessageBoxForm form);
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace dovrelt

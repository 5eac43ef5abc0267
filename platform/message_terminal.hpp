// Where a message box is shown: the controlling terminal when the process
// has one, else standard error.
//
// Every call is async-signal-safe (no allocation, no stdio, errno as it was
// on entry), so the crash handler's report may show its box here too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dovrelt {

struct MessageTerminal {
  int handle = -1;
  bool controlling = false;  // false: standard error, where nothing is read
};

// Opens the controlling terminal for reading and writing, or falls back to
// standard error.
MessageTerminal OpenMessageTerminal() noexcept;

// Writes every byte (what fails to go out is dropped: a box has nowhere
// else to go).
void WriteMessageTerminal(const MessageTerminal& terminal, const char* bytes, size_t count) noexcept;

// Waits for Enter; while the terminal is in raw mode (the console still up),
// for any one key. The end of input also ends the wait. Returns at once on
// standard error.
void AwaitAcknowledgement(const MessageTerminal& terminal) noexcept;

// The forms of the run's boxes:
//   StartUpFailure  stop icon
//   Warning         warning icon (the break report once the console is gone)
//   ErrorReport     warning icon and a Help button
//   FatalReport     stop icon; keeps every window of the desktop waiting (the
//                   processor-exception report's box)
enum class SystemBoxForm : uint8_t { StartUpFailure, Warning, ErrorReport, FatalReport };

// The system's own message box, where the platform has one and a user is
// there to see it (Windows: the system's boxes while standard error is not
// redirected). `caption` and `text` are UTF-8. None: draw the box on the
// message terminal instead.
enum class SystemMessageBox { None, Acknowledged, NotShown };
SystemMessageBox ShowSystemMessageBox(const char* caption, size_t captionLength, const char* text,
                                      size_t textLength, SystemBoxForm form) noexcept;

// Closes the controlling terminal (standard error stays open).
void CloseMessageTerminal(MessageTerminal& terminal) noexcept;

}  // namespace dovrelt

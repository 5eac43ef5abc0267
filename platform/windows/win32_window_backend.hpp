// The console as a Win32 window: what the rest of the program sees of it.
//
// `OpenWindowBackend` registers the window class, creates the one top-level
// window of the run (80 x 24 cells of a fixed-pitch Japanese font, at the top
// left of the screen, in the show state the process was started with) and
// returns it as a `ConsoleBackend`. The window model (console/) keeps the
// grid; the window shows the frames it is given and turns window messages
// into `ConsoleEvent`s, which it hands out only from `PollEvent`, so that
// messages are handled nowhere but in the model's pumps and input waits.
//
// Window commands of the system menu ("コピー(&Y)" > "テキスト(&T)" and
// "テキスト/グラフィック(&M)") reach the model as the key event F12, the
// model's own copy command; the model answers with `CopyToClipboard` and the
// screen text, which the window puts on the clipboard as Shift-JIS text and
// as Unicode text, and for the second command together with a picture of the
// grid. The F12 key itself queues nothing in this window.
#pragma once

#include <csignal>
#include <memory>

#include "platform/console_backend.hpp"

namespace dovrelt {

// Why the window could not be opened: the start-up shows its box for each.
enum class WindowOpenFailure {
  None,
  ClassNotRegistered,  // "ウィンドウをオープンできません"
  WindowNotCreated,    // "メモリが足りません"
};

// The window backend, or nullptr with `failure` set. Ctrl+C and Ctrl+Break
// arrive as the byte 3; `breakFlag` is set from the console control handler
// when the process also has a text console of its own (started from one).
std::unique_ptr<ConsoleBackend> OpenWindowBackend(volatile std::sig_atomic_t* breakFlag,
                                                  WindowOpenFailure* failure = nullptr);

}  // namespace dovrelt

// Key intake: the key table that turns the backend's keyboard events into
// the one-byte codes of the `KeyQueue` (named in key_codes.hpp).
//
//   characters (Enter 13, Backspace 8, Tab 9, Esc 27,
//   Ctrl+letter 1..26, both bytes of a double-byte character) -> their code
//   Ctrl+C (character 3)        -> 3, and the `BreakRequest` is set
//   Home 11 (with Shift 12), Clear 12, End 21, Insert 18, Delete 4,
//   Left 29, Right 28, Up 30, Down 31, Page Up 19, Page Down 20, Execute 13
//   Shift, Ctrl                 -> nothing; only the held flags change
//   F1..F11                     -> nothing
//   F12                         -> nothing queued: the window command
//                                  `CopyScreenText` (the terminal's stand-in
//                                  for the window's system menu)
#pragma once

#include <cstdint>

#include "platform/console_backend.hpp"

namespace dovrelt {

struct KeyIntakeResult {
  enum class Action : uint8_t { Nothing, QueueCode, CopyScreenText };
  Action action = Action::Nothing;
  uint8_t code = 0;
};

class KeyIntake {
 public:
  // For Byte, Key and Modifier events; any other event gives Nothing.
  KeyIntakeResult Take(const ConsoleEvent& event);

  bool ShiftHeld() const { return shift_; }
  bool CtrlHeld() const { return ctrl_; }

 private:
  bool shift_ = false;
  bool ctrl_ = false;
};

}  // namespace dovrelt

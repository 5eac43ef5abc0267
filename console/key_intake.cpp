// The console's key table.
#include "console/key_intake.hpp"

#include "console/break_request.hpp"
#include "console/key_codes.hpp"

namespace dovrelt {
namespace {

KeyIntakeResult Queue(uint8_t code) {
  KeyIntakeResult result;
  result.action = KeyIntakeResult::Action::QueueCode;
  result.code = code;
  return result;
}

}  // namespace

// One event gives at most one code. shift_ and ctrl_ carry over between calls, so modifier events
// must arrive in order with the keys they affect.
KeyIntakeResult KeyIntake::Take(const ConsoleEvent& event) {
  switch (event.kind) {
    case ConsoleEvent::Kind::Byte:
      // Setting the request does not consume the byte: code 3 is still queued like any other.
      if (event.byte == key_code::kBreak) SetBreakRequest();
      return Queue(event.byte);
    case ConsoleEvent::Kind::Modifier:
      (event.modifier == ModifierKey::Shift ? shift_ : ctrl_) = event.pressed;
      return {};
    case ConsoleEvent::Kind::Key:
      switch (event.key) {
        // Shift counts if an earlier Modifier event left it held or this key event reports it, so
        // Home gives 12 in both cases and 11 otherwise.
        case PlatformKey::Home: return Queue(shift_ || event.shift ? key_code::kClearLine : key_code::kHome);
        case PlatformKey::Clear: return Queue(key_code::kClearLine);
        case PlatformKey::End: return Queue(key_code::kEnd);
        case PlatformKey::Insert: return Queue(key_code::kInsert);
        case PlatformKey::Delete: return Queue(key_code::kDelete);
        case PlatformKey::Left: return Queue(key_code::kLeft);
        case PlatformKey::Right: return Queue(key_code::kRight);
        case PlatformKey::Up: return Queue(key_code::kUp);
        case PlatformKey::Down: return Queue(key_code::kDown);
        case PlatformKey::PageUp: return Queue(key_code::kPageUp);
        case PlatformKey::PageDown: return Queue(key_code::kPageDown);
        case PlatformKey::Execute: return Queue(key_code::kEnter);
        case PlatformKey::F12: {
          KeyIntakeResult copy;
          // code stays 0 here, so a caller must look at action before using it.
          copy.action = KeyIntakeResult::Action::CopyScreenText;
          return copy;
        }
        default: return {};  // F1..F11
      }
    default:
      return {};
  }
}

}  // namespace dovrelt

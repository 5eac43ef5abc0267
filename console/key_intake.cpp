// The console's key table.
#include "console/key_intake.hpp"

#include "console/break_request.hpp"

namespace dovrelt {
namespace {

KeyIntakeResult Queue(uint8_t code) {
  KeyIntakeResult result;
  result.action = KeyIntakeResult::Action::QueueCode;
  result.code = code;
  return result;
}

}  // namespace

KeyIntakeResult KeyIntake::Take(const ConsoleEvent& event) {
  switch (event.kind) {
    case ConsoleEvent::Kind::Byte:
      if (event.byte == 3) SetBreakRequest();
      return Queue(event.byte);
    case ConsoleEvent::Kind::Modifier:
      (event.modifier == ModifierKey::Shift ? shift_ : ctrl_) = event.pressed;
      return {};
    case ConsoleEvent::Kind::Key:
      switch (event.key) {
        case PlatformKey::Home: return Queue(shift_ || event.shift ? 12 : 11);
        case PlatformKey::Clear: return Queue(12);
        case PlatformKey::End: return Queue(21);
        case PlatformKey::Insert: return Queue(18);
        case PlatformKey::Delete: return Queue(4);
        case PlatformKey::Left: return Queue(29);
        case PlatformKey::Right: return Queue(28);
        case PlatformKey::Up: return Queue(30);
        case PlatformKey::Down: return Queue(31);
        case PlatformKey::PageUp: return Queue(19);
        case PlatformKey::PageDown: return Queue(20);
        case PlatformKey::Execute: return Queue(13);
        case PlatformKey::F12: {
          KeyIntakeResult copy;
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

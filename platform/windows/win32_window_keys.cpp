// The console window's keyboard: key messages for the keys that are not
// characters, character messages (from the keyboard and from the input
// method) as Shift-JIS bytes, Shift and Ctrl as held flags.
//
//   WM_KEYDOWN  Home End Insert Delete arrows PageUp PageDown Clear Execute
//               F1..F11 -> a Key event; Shift, Ctrl -> Modifier pressed;
//               Ctrl+Break (VK_CANCEL) -> the byte 3; F12 -> nothing
//   WM_KEYUP    Shift, Ctrl -> Modifier released
//   WM_CHAR     the character in code page 932: one byte, or both bytes of
//               a double-byte character at once; control characters (Enter
//               13, Backspace 8, Tab 9, Esc 27, Ctrl+letter 1..26, Ctrl+C 3)
//               as they are; characters without a Shift-JIS form are dropped
//   WM_IME_CHAR the same, taken here so that it does not come a second time
//               as WM_CHAR
#include "platform/windows/win32_window.hpp"

namespace dovrelt::win32 {

bool Win32Window::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_HOME: PushKey(PlatformKey::Home); return true;
    case VK_END: PushKey(PlatformKey::End); return true;
    case VK_INSERT: PushKey(PlatformKey::Insert); return true;
    case VK_DELETE: PushKey(PlatformKey::Delete); return true;
    case VK_LEFT: PushKey(PlatformKey::Left); return true;
    case VK_RIGHT: PushKey(PlatformKey::Right); return true;
    case VK_UP: PushKey(PlatformKey::Up); return true;
    case VK_DOWN: PushKey(PlatformKey::Down); return true;
    case VK_PRIOR: PushKey(PlatformKey::PageUp); return true;
    case VK_NEXT: PushKey(PlatformKey::PageDown); return true;
    case VK_CLEAR: PushKey(PlatformKey::Clear); return true;
    case VK_EXECUTE: PushKey(PlatformKey::Execute); return true;
    case VK_CANCEL: PushByte(kControlCByte); return true;
    case VK_F12: return true;  // the model's copy command; here the system menu has it
    case VK_SHIFT:
    case VK_CONTROL: {
      ConsoleEvent event;
      event.kind = ConsoleEvent::Kind::Modifier;
      event.modifier = key == VK_SHIFT ? ModifierKey::Shift : ModifierKey::Ctrl;
      event.pressed = true;
      PushEvent(event);
      return true;
    }
    default:
      if (key >= VK_F1 && key <= VK_F11) {
        PushKey(static_cast<PlatformKey>(static_cast<int>(PlatformKey::F1) + static_cast<int>(key - VK_F1)));
        return true;
      }
      return false;
  }
}

void Win32Window::OnKeyUp(WPARAM key) {
  if (key != VK_SHIFT && key != VK_CONTROL) return;
  ConsoleEvent event;
  event.kind = ConsoleEvent::Kind::Modifier;
  event.modifier = key == VK_SHIFT ? ModifierKey::Shift : ModifierKey::Ctrl;
  event.pressed = false;
  PushEvent(event);
}

void Win32Window::OnCharacter(wchar_t unit) {
  // A character outside the basic plane comes as two messages.
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
    return;
  }
  char bytes[2];
  size_t count;
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    wchar_t pair[2] = {highSurrogate_, unit};
    highSurrogate_ = 0;
    if (pair[0] == 0) return;
    count = WideToShiftJis(pair, 2, bytes);
  } else if (unit < 0x80) {
    bytes[0] = static_cast<char>(unit);
    count = 1;
  } else {
    count = WideToShiftJis(&unit, 1, bytes);
  }
  highSurrogate_ = 0;
  if (count > 0) PushBytes(bytes, count);
}

// In a Unicode window the input method's character is UTF-16 as well.
void Win32Window::OnImeCharacter(WPARAM character) { OnCharacter(static_cast<wchar_t>(character)); }

}  // namespace dovrelt::win32

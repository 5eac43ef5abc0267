// Terminal input decoding: xterm-style CSI and SS3 sequences (with their
// modifier parameter), the Linux console's function keys, SGR and X10 mouse
// reports, UTF-8 characters.
#include "platform/posix/terminal_keys.hpp"

#include "platform/console_encoding.hpp"
#include "platform/shift_jis_path.hpp"

namespace dovrelt {
namespace {

constexpr uint8_t kEsc = 0x1B;

TerminalInput Ascii(uint8_t code, size_t length) {
  TerminalInput in;
  in.kind = TerminalInput::Kind::Ascii;
  in.code = code;
  in.length = length;
  return in;
}

TerminalInput Ignored(size_t length) {
  TerminalInput in;
  in.kind = TerminalInput::Kind::Ignored;
  in.length = length;
  return in;
}

TerminalInput Incomplete() {
  TerminalInput in;
  in.kind = TerminalInput::Kind::Incomplete;
  return in;
}

// The modifier parameter of xterm sequences: 1 + (shift 1, alt 2, ctrl 4).
TerminalInput KeyWith(PlatformKey key, unsigned modifier, size_t length) {
  TerminalInput in;
  in.kind = TerminalInput::Kind::Key;
  in.key = key;
  in.length = length;
  if (modifier > 1) {
    in.shift = ((modifier - 1) & 1) != 0;
    in.ctrl = ((modifier - 1) & 4) != 0;
  }
  return in;
}

bool LetterKey(uint8_t final, PlatformKey* key) {
  switch (final) {
    case 'A': *key = PlatformKey::Up; return true;
    case 'B': *key = PlatformKey::Down; return true;
    case 'C': *key = PlatformKey::Right; return true;
    case 'D': *key = PlatformKey::Left; return true;
    case 'H': *key = PlatformKey::Home; return true;
    case 'F': *key = PlatformKey::End; return true;
    case 'E': *key = PlatformKey::Clear; return true;  // keypad 5 without Num Lock
    case 'P': *key = PlatformKey::F1; return true;
    case 'Q': *key = PlatformKey::F2; return true;
    case 'R': *key = PlatformKey::F3; return true;
    case 'S': *key = PlatformKey::F4; return true;
    default: return false;
  }
}

bool TildeKey(unsigned number, PlatformKey* key) {
  switch (number) {
    case 1: case 7: *key = PlatformKey::Home; return true;
    case 2: *key = PlatformKey::Insert; return true;
    case 3: *key = PlatformKey::Delete; return true;
    case 4: case 8: *key = PlatformKey::End; return true;
    case 5: *key = PlatformKey::PageUp; return true;
    case 6: *key = PlatformKey::PageDown; return true;
    case 11: *key = PlatformKey::F1; return true;
    case 12: *key = PlatformKey::F2; return true;
    case 13: *key = PlatformKey::F3; return true;
    case 14: *key = PlatformKey::F4; return true;
    case 15: *key = PlatformKey::F5; return true;
    case 17: *key = PlatformKey::F6; return true;
    case 18: *key = PlatformKey::F7; return true;
    case 19: *key = PlatformKey::F8; return true;
    case 20: *key = PlatformKey::F9; return true;
    case 21: *key = PlatformKey::F10; return true;
    case 23: *key = PlatformKey::F11; return true;
    case 24: *key = PlatformKey::F12; return true;
    default: return false;
  }
}

TerminalInput Mouse(unsigned code, unsigned column, unsigned row, bool released, size_t length) {
  // Motion (32) and the wheel (64 and up) are not clicks.
  if ((code & (32 | 64 | 128)) != 0) return Ignored(length);
  TerminalInput in;
  in.kind = TerminalInput::Kind::Mouse;
  in.length = length;
  in.button = static_cast<uint8_t>(code & 3);
  in.pressed = !released && in.button != 3;  // X10 reports a release as button 3
  in.column = static_cast<uint16_t>(column);
  in.row = static_cast<uint16_t>(row);
  return in;
}

// ESC [ ...: parameters, intermediates, one final byte.
TerminalInput DecodeCsi(const uint8_t* bytes, size_t count, bool complete) {
  size_t i = 2;
  if (i >= count) return complete ? Ascii(kEsc, 1) : Incomplete();

  // The Linux console's F1..F5: ESC [ [ A..E.
  if (bytes[i] == '[') {
    if (i + 1 >= count) return complete ? Ascii(kEsc, 1) : Incomplete();
    uint8_t letter = bytes[i + 1];
    if (letter >= 'A' && letter <= 'E')
      return KeyWith(static_cast<PlatformKey>(static_cast<int>(PlatformKey::F1) + (letter - 'A')), 1, 4);
    return Ignored(4);
  }

  uint8_t prefix = 0;
  if (bytes[i] >= 0x3C && bytes[i] <= 0x3F) prefix = bytes[i++];
  unsigned params[4] = {0, 0, 0, 0};
  size_t paramCount = 0;
  bool anyDigit = false;
  while (i < count && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
    uint8_t b = bytes[i++];
    if (b >= '0' && b <= '9') {
      anyDigit = true;
      if (paramCount < 4 && params[paramCount] < 100000) params[paramCount] = params[paramCount] * 10 + (b - '0');
    } else if (b == ';') {
      ++paramCount;
    }
  }
  size_t used = (anyDigit || paramCount > 0) ? paramCount + 1 : 0;
  while (i < count && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i >= count) return complete ? Ascii(kEsc, 1) : Incomplete();
  uint8_t final = bytes[i];
  size_t length = i + 1;
  if (final < 0x40 || final > 0x7E) return Ascii(kEsc, 1);  // not a sequence after all

  if (prefix == '<') {
    if ((final == 'M' || final == 'm') && used == 3) return Mouse(params[0], params[1], params[2], final == 'm', length);
    return Ignored(length);
  }
  if (prefix != 0) return Ignored(length);

  // X10 mouse report: ESC [ M and three bytes, each 32 above its value.
  if (final == 'M' && used == 0) {
    if (length + 3 > count) return complete ? Ascii(kEsc, 1) : Incomplete();
    return Mouse(bytes[length] - 32u, bytes[length + 1] - 32u, bytes[length + 2] - 32u, false, length + 3);
  }

  unsigned modifier = used >= 2 ? params[1] : 1;
  PlatformKey key;
  if (final == '~') {
    if (TildeKey(params[0], &key)) return KeyWith(key, modifier, length);
    return Ignored(length);
  }
  if (final == 'Z') return Ascii(9, length);  // Shift+Tab types a Tab
  if (LetterKey(final, &key)) return KeyWith(key, modifier, length);
  return Ignored(length);
}

// ESC O x: the keypad and cursor keys in application mode, F1..F4.
TerminalInput DecodeSs3(const uint8_t* bytes, size_t count, bool complete) {
  if (count < 3) return complete ? Ascii(kEsc, 1) : Incomplete();
  uint8_t final = bytes[2];
  if (final == 'M') return KeyWith(PlatformKey::Execute, 1, 3);  // keypad Enter
  PlatformKey key;
  if (LetterKey(final, &key)) return KeyWith(key, 1, 3);
  return Ignored(3);
}

}  // namespace

TerminalInput DecodeTerminalInput(const uint8_t* bytes, size_t count, bool complete, StreamEncoding encoding) {
  uint8_t first = bytes[0];
  if (first == kEsc) {
    if (count == 1) return complete ? Ascii(kEsc, 1) : Incomplete();
    if (bytes[1] == '[') return DecodeCsi(bytes, count, complete);
    if (bytes[1] == 'O') return DecodeSs3(bytes, count, complete);
    return Ascii(kEsc, 1);  // Alt+key arrives as Esc and then the key
  }
  if (first == 0x7F) return Ascii(8, 1);
  if (first < 0x80) return Ascii(first, 1);

  TerminalInput in;
  in.length = CharacterLength(encoding, bytes, count);
  if (in.length != 0) {
    in.kind = encoding == StreamEncoding::Utf8 ? TerminalInput::Kind::Utf8 : TerminalInput::Kind::ShiftJis;
    return in;
  }
  // No character: the rest of one may be on its way, or the bytes are none.
  const size_t needed = encoding == StreamEncoding::Utf8 ? Utf8SequenceLength(first) : IsShiftJisLeadByte(first) ? 2 : 0;
  if (!complete && needed > count) {
    // The bytes so far, completed with bytes that could follow them: a
    // character then means they may be the start of one.
    uint8_t padded[4] = {first, static_cast<uint8_t>(first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80), 0x80, 0x80};
    for (size_t k = 1; k < count; ++k) padded[k] = bytes[k];
    if (encoding == StreamEncoding::ShiftJis || CharacterLength(encoding, padded, needed) != 0) return Incomplete();
  }
  in.kind = TerminalInput::Kind::Invalid;
  in.length = 1;
  return in;
}

}  // namespace dovrelt

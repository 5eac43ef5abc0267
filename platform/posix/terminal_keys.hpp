// Terminal input decoding: the bytes a terminal sends for a keystroke (plain
// characters, UTF-8, escape sequences of the special keys, mouse reports)
// turned into one meaning at a time. This is the only place that knows the
// escape sequences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console_backend.hpp"
#include "platform/console_encoding.hpp"

namespace dovrelt {

struct TerminalInput {
  enum class Kind : uint8_t {
    Incomplete,  // the bytes so far may be the start of a longer sequence
    Ascii,       // one byte below 0x80: `code` (the Delete character 0x7F arrives as Backspace 8)
    Utf8,        // one UTF-8 character of `length` bytes (typed, or sent by an input method)
    ShiftJis,    // one Shift-JIS character of `length` bytes, from a terminal that speaks Shift-JIS
    Invalid,     // `length` bytes that are no character of the terminal's encoding
    Key,         // `key`, with `shift` and `ctrl` when the sequence carries them
    Mouse,       // `button` 0..2 `pressed` or released at `column`, `row` (1-based)
    Ignored,     // a sequence that means nothing here (wheel, motion, an unknown key)
  };
  Kind kind = Kind::Ignored;
  size_t length = 0;  // bytes taken from the input
  uint8_t code = 0;
  PlatformKey key = PlatformKey::Home;
  bool shift = false;
  bool ctrl = false;
  uint8_t button = 0;
  bool pressed = false;
  uint16_t column = 0;
  uint16_t row = 0;
};

// Decodes the piece of input at the start of `bytes` (count > 0). `complete`
// says that no more bytes are coming for now (the short wait after an Esc
// has passed): an unfinished sequence is then taken as a lone Esc (27), and
// an unfinished character as Invalid. Characters are read in `encoding`,
// the terminal's.
TerminalInput DecodeTerminalInput(const uint8_t* bytes, size_t count, bool complete,
                                  StreamEncoding encoding = StreamEncoding::Utf8);

}  // namespace dovrelt

// Shift-JIS (code page 932) and UTF-8 for the console: what the terminal or
// the stream shows, and what the user types.
//
// Unlike file names, console text is converted leniently and a character at
// a time: a cell or a keystroke that has no counterpart in the other encoding
// is simply left out (or shown as "?"), never allowed to lose the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dovrelt {

class ConsoleEncoding {
 public:
  ConsoleEncoding();
  ~ConsoleEncoding();
  ConsoleEncoding(const ConsoleEncoding&) = delete;
  ConsoleEncoding& operator=(const ConsoleEncoding&) = delete;

  // One Shift-JIS character (one byte, or a lead byte and its second byte)
  // as UTF-8 into `out` (room for 4 bytes). Returns the length, 0 when the
  // character has no UTF-8 form. Control bytes pass unchanged.
  size_t CharacterToUtf8(const uint8_t* shiftJis, size_t count, char* out) const;

  // One UTF-8 character as Shift-JIS into `out` (room for 2 bytes). Returns
  // the length, 0 when there is no Shift-JIS form.
  size_t CharacterToShiftJis(const uint8_t* utf8, size_t count, char* out) const;

  // Whole texts, appended to `out`. Shift-JIS characters without a UTF-8
  // form become "?"; UTF-8 characters without a Shift-JIS form, and bytes
  // that are not UTF-8, are left out. A lead byte at the very end of the
  // Shift-JIS text is converted as "?".
  void TextToUtf8(const char* shiftJis, size_t count, std::string& out) const;
  void TextToShiftJis(const char* utf8, size_t count, std::string& out) const;

 private:
  // The platform's converters (iconv descriptors on POSIX; unused where the
  // system converts without them).
  void* toUtf8_ = nullptr;
  void* toShiftJis_ = nullptr;
};

// The length of the UTF-8 character that starts with `first` (1..4), or 0
// when `first` cannot start one.
size_t Utf8SequenceLength(uint8_t first);

}  // namespace dovrelt

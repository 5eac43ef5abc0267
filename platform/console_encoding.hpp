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
#include <string_view>

namespace dovrelt {

// What the terminal or the stream speaks: the character set of the user's
// locale. Shift-JIS when the locale names it (ja_JP.SJIS, ja_JP.Shift_JIS,
// ja_JP.CP932, ...), UTF-8 for every other locale.
enum class StreamEncoding { Utf8, ShiftJis };

// `locale` is a locale name such as "ja_JP.UTF-8"; its character set is the
// part after the ".", up to an "@".
StreamEncoding StreamEncodingOfLocale(std::string_view locale);

// The locale in force for characters: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty.
StreamEncoding StreamEncodingFromEnvironment();

// The length of the character of `encoding` at the start of `bytes` (count
// > 0), or 0 when its bytes are no character there: a byte that cannot
// start one, a sequence cut short, an overlong UTF-8 form, a surrogate, a
// code point above U+10FFFF, a Shift-JIS lead byte without its second byte.
size_t CharacterLength(StreamEncoding encoding, const uint8_t* bytes, size_t count);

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

  // An answer typed in `encoding`, as Shift-JIS appended to `out`, taken
  // whole or not at all: nothing is left out or changed. False when a byte
  // sequence is no character of the encoding, or a UTF-8 character has no
  // Shift-JIS form; `refusal` then says which (one line, for standard
  // error) and `out` is as it was.
  bool AnswerToShiftJis(StreamEncoding encoding, const char* bytes, size_t count, std::string& out,
                        std::string& refusal) const;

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

// Picture formatting: a picture string such as "####.#########" walked field by
// field, the literal text between the fields, and the text of one number in
// one numeric field.
// A field is fixed-point (digit positions, point, grouping, fill, currency,
// sign) or exponent ("^^^^"). A number that does not fit is not an error: it
// prints as "%" and its free-format text. Field texts are built in a caller's
// buffer; literal text is appended to a caller's string whose capacity is
// kept from item to item, so steady use allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "values/line_state.hpp"  // LineState
#include "values/extended.hpp"
#include "values/numeric_kind.hpp"

namespace dovrelt {

// The currency character: the ASCII backslash, which Japanese fonts show as
// the yen sign.
inline constexpr char kCurrencyCharacter = 0x5C;

// The picture of one formatted-output statement: its own copy of the bytes and
// the position of the next item, or none (the next item starts at the
// beginning).
struct PictureFormat {
  std::string bytes;
  std::optional<size_t> position;
};

enum class SignMode : uint8_t { Floating, LeadingPlus, Blank, TrailingPlus, TrailingMinus };

// One parsed numeric field. The counts are signed 8-bit, as the picture
// engine has always kept them: a run of more than 127 positions wraps.
struct PictureField {
  int8_t integerPositions = 0;  // N: "#", "*", currency and "," before the point, and a leading "+"
  int8_t decimalPlaces = 0;     // D: every field character after the point
  bool asteriskFill = false;
  bool currency = false;
  bool grouping = false;
  bool decimalPoint = false;
  SignMode sign = SignMode::Floating;
  uint8_t exponentDigits = 0;  // 0: fixed-point field; 2 or 3: exponent field
};

// The longest text FormatWithPicture can write (127 positions before and after
// the point, sign, currency, exponent and the overflow mark).
inline constexpr size_t kMaxPictureFieldText = 272;

// Whether a field starts at `position`: "#", "!", "&", "@", "**", two currency
// characters, "+#", "+.#" or ".#".
bool IsFieldStart(std::string_view picture, size_t position);

// Whether the byte starts a string field ("!", "&", "@"), which a number
// cannot use.
bool IsStringFieldStart(char c);

// Appends the literal text from `position` up to the next field start or the
// end of the picture, following the line rules with `line` (width 0: no
// wrapping; the column advances), and returns the position where it stopped.
// "_" copies the next character as literal text (a final "_" prints nothing),
// TAB becomes blanks to the next multiple of 8, and a double-byte character
// is never split across the width. May throw std::bad_alloc from `text`.
size_t CopyLiteralText(std::string_view picture, size_t position, LineState& line, std::string& text);

// Appends field text character by character with the line-width rule.
void AppendWithLineWidth(const char* bytes, size_t count, LineState& line, std::string& text);

// Parses the numeric field that starts at `position` and moves `position`
// past it (trailing sign and exponent marks included).
PictureField ParsePictureField(std::string_view picture, size_t& position);

// Writes the text of `value` (a value of `kind`; `Single` and `Double` values
// are first taken to their kind) in `field` into `out`, which holds at least
// kMaxPictureFieldText bytes, and returns its length.
size_t FormatWithPicture(Extended value, NumericKind kind, const PictureField& field, char* out);

}  // namespace dovrelt

// Text-to-number conversion.
// Decimal text becomes an extended value with a precision hint
// (`ParseDecimal`), then a value of a requested or chosen kind (`ParseTyped`);
// `NumericValueOfText` is the program's string-to-number function,
// `ConvertField` converts one input field for its target, and `ParseRadix`
// reads the hexadecimal or octal digits after '&'.
//
// Promises: pure functions, no state between calls, no heap allocation. All
// scaling is done in the extended format, rounded to nearest even; the result
// is then stored in its kind with a real rounding store. Only
// `NumericValueOfText` and its general twin raise (6 at 0x9F01); the others report by result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "values/extended.hpp"
#include "values/numeric_kind.hpp"

namespace dovrelt {

// ---- PrecisionHint ---------------------------------------------------------

inline constexpr uint8_t kHintExponentE = 0x01;  // 'E' or 'e' was given
inline constexpr uint8_t kHintExponentD = 0x02;  // 'D' or 'd' was given
inline constexpr uint8_t kHintNoLetter = 0x80;   // set when no exponent letter was given
inline constexpr uint8_t kHintShort = 0x81;      // no letter, at most 7 significant digits
inline constexpr uint8_t kHintLong = 0x82;       // no letter, 8 or more significant digits

// What `ParseDecimal` found. `end` is the index of the first byte not taken
// (blanks between and after the elements of the number are taken).
struct ParsedDecimal {
  Extended value;
  uint8_t hint;
  size_t end;
};

// Scans decimal text from text[position] (text[0..length) is the whole text).
// Returns true with the value, hint and end. Returns false in two cases,
// told apart by `out->hint`:
//   hint 0: there is no number; `end` is `position`;
//   hint non-zero: a non-zero number whose decimal exponent is 512 or more,
//   or -512 or less; `hint` and `end` are as for a success, `value` is 0.
bool ParseDecimal(const char* text, size_t length, size_t position, ParsedDecimal* out);

// ---- ParseTyped --------------------------------------------------------------

// Request codes.
inline constexpr int kRequestChoose = 0;
inline constexpr int kRequestInt16 = 1;
inline constexpr int kRequestInt32 = 2;
inline constexpr int kRequestSingle = 4;
inline constexpr int kRequestDouble = 8;

// Result codes besides the kind codes 1, 2, 4, 8.
inline constexpr int kNoNumber = -1;
inline constexpr int kDoesNotFit = -8;

// Converts the number at text[*position] and stores it in the requested kind
// (request 1, 2, 4, 8) or in the kind it chooses (request 0). Returns the
// kind code stored (1 Int16, 2 Int32, 4 Single, 8 Double), kNoNumber, or
// kDoesNotFit (out of the kind's range, overflow of the chosen floating kind,
// or a decimal exponent out of range). On success *position moves past the
// number and past a type mark it took; on failure neither *position nor *out
// is changed. Any other request code gives kNoNumber.
int ParseTyped(const char* text, size_t length, size_t* position, int request, TypedValue* out);

// ParseTyped without its plain road (the one-pass scan of texts such as
// "  139.150000000" that the program writes and reads back): the general
// scan for every text. The two must agree bit for bit.
int ParseTypedGeneral(const char* text, size_t length, size_t* position, int request, TypedValue* out);

// The program's string-to-number function: never fails on text that does not
// start a number (that gives Int16 0), raises 6 at 0x9F01 when the number does
// not fit its kind or its exponent is out of range.
TypedValue NumericValueOfText(std::string_view text);
// The same without the plain road (the reference of the differential tests).
TypedValue NumericValueOfTextGeneral(std::string_view text);
// The same value without the raise: false (and *out unchanged) where
// NumericValueOfText raises.
bool NumericValueOfTextFits(std::string_view text, TypedValue* out);

// Converts a zero-terminated input field for a target of `kind`. Returns false
// when the field holds no number or the number does not fit the kind; text
// after the number is ignored. On failure *out is not changed.
bool ConvertField(const char* fieldText, NumericKind kind, TypedValue* out);
// The same for the `length` bytes at `text`, which hold no NUL.
bool ConvertFieldText(const char* text, size_t length, NumericKind kind, TypedValue* out);

// The plain road of a file field: the bytes text[0..available) start with
// blanks, a plain number (an optional sign, digits, an optional point and
// digits, at most 19 digits) and a byte that is none of those. Converts the
// number for `kind` as ConvertField converts the same bytes without the
// blanks, text[*start, *stop). False when the bytes are not of that shape
// (the caller then takes the general road) or the number does not fit.
bool ConvertPlainNumber(const char* text, size_t available, NumericKind kind, size_t* start, size_t* stop,
                        TypedValue* out);

// Reads the digits after '&': text[0] is the letter after '&' ('H'/'h' for
// hexadecimal, anything else is skipped as the octal marker), at most
// length - 1 digits follow. The value is built in Double and has no sign;
// no digits give 0. Never fails: too many digits give infinity.
Extended ParseRadix(const char* text, size_t length);

// ---- Integer tests -----------------------------------------------------------

// Exactly integral and in -32768..32767.
bool IsExactInt16(Extended value);
// Exactly integral and in -2147483648..2147483647.
bool IsExactInt32(Extended value);

}  // namespace dovrelt

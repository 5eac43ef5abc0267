// Number-to-text for free-format output.
// `NumberToText` gives the characters a number becomes when it is printed
// without a picture: a blank or "-", then up to 15 significant digits for the
// `Long` kinds or 6 for `Single`, in fixed form while that is short enough and
// in exponent form otherwise. The digits are exact (see exact_decimal.hpp);
// nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/extended.hpp"
#include "values/numeric_kind.hpp"

namespace dovrelt {

// The longest text of a number, sign included, trailing blank excluded.
inline constexpr size_t kMaxNumberText = 22;

enum class PrecisionClass : uint8_t {
  Long,   // Int16, Int32, Double: 15 digits, letter "D", exponent always 3 digits
  Short,  // Single: 6 digits, letter "E", exponent 2 digits (3 from 100 on)
};

PrecisionClass PrecisionClassOf(NumericKind kind);
int SignificantDigitsOf(PrecisionClass precision);

// Writes the text of `value` as a value of `kind` into `out` (at least
// kMaxNumberText bytes) and returns its length. A `Single` or `Double` value
// is first taken to its kind, so a wider intermediate prints as the stored
// variable would. Non-finite values, which checked arithmetic never lets
// through, print as " INF", "-INF" or " NAN".
size_t NumberToText(Extended value, NumericKind kind, char* out);

// Writes `magnitude` (0..99999) in decimal with leading zeros up to
// `minimumDigits` (at most 8) and returns the end: the exponent digits of
// free-format and picture text alike.
char* WriteExponentDigits(char* out, int magnitude, int minimumDigits);

// The same layout with an explicit precision, for the overflow text of picture
// fields, which pairs `Int16` with 6 digits and `Int32` with 15. A `Long`
// value is taken as a double (exact for every value of the `Long` kinds); a
// `Short` one is taken as it is.
size_t NumberToText(Extended value, PrecisionClass precision, char* out);

}  // namespace dovrelt

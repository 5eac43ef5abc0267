// The plain fixed-point field: the rounded value times 10^D as one integer,
// its digits written from the last decimal place leftwards, then the point,
// the integer digits (or the single "0"), the sign and the blanks in front.
#include "values/plain_fixed_field.hpp"

#include <cstring>

#include "values/exact_decimal.hpp"

namespace dovrelt {

bool IsPlainFixedField(const PictureField& f) {
  return f.exponentDigits == 0 && !f.grouping && !f.currency && !f.asteriskFill && f.sign == SignMode::Floating &&
         f.integerPositions >= 0 && f.decimalPlaces >= 0 && f.decimalPlaces <= 19;
}

size_t FormatPlainFixedField(Extended value, NumericKind kind, const PictureField& f, char* out) {
  if (kind == NumericKind::Double) value = static_cast<double>(value);
  if (kind == NumericKind::Single) value = static_cast<float>(value);
  const bool negative = value < 0;  // a zero of either sign is positive
  const Extended magnitude = negative ? -value : value;
  const int n = f.integerPositions;
  const int d = f.decimalPlaces;
  const int room = n - (negative ? 1 : 0);  // the positions left for digits

  uint64_t scaled = 0;
  if (magnitude != 0) {
    int leading;
    if (!(magnitude <= LDBL_MAX) || !RoundAtDecimalPlaces(magnitude, d, &scaled, &leading) ||
        (leading >= 0 && leading + 1 > room)) {
      return FormatWithPicture(value, kind, f, out);
    }
  }

  // Right to left: the decimal places, the point, the integer digits.
  const size_t length = static_cast<size_t>(n + (f.decimalPoint ? 1 : 0) + d);
  char* p = out + length;
  uint64_t rest = scaled;
  for (int i = 0; i < d; ++i) {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (f.decimalPoint) *--p = '.';
  int integerChars = 0;
  if (rest != 0) {
    do {
      if (integerChars == room) return FormatWithPicture(value, kind, f, out);  // the carry made a digit too many
      *--p = static_cast<char>('0' + rest % 10);
      rest /= 10;
      ++integerChars;
    } while (rest != 0);
  } else if (n > 0) {
    // The "0" in front of the point counts against N with the sign.
    if (room < 1) return FormatWithPicture(value, kind, f, out);
    *--p = '0';
    integerChars = 1;
  } else if (room < 0) {
    return FormatWithPicture(value, kind, f, out);
  }
  if (negative) *--p = '-';
  std::memset(out, ' ', static_cast<size_t>(p - out));
  return length;
}

}  // namespace dovrelt

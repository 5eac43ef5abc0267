// Number-to-text for free-format output.
// The layout is chosen after rounding: fixed with an integer part below
// 10^P, fixed without one ("." then zeros then digits, no "0" in front) while
// that needs at most P + 1 characters after the sign, exponent form otherwise.
#include "values/number_text.hpp"

#include <cstring>

#include "values/exact_decimal.hpp"

namespace dovrelt {
namespace {

size_t NonFiniteText(Extended value, char* out) {
  const char* text = value != value ? " NAN" : (value < 0 ? "-INF" : " INF");
  std::memcpy(out, text, 4);
  return 4;
}

size_t LayOut(bool negative, const DecimalDigits& r, PrecisionClass precision, char* out) {
  const int p = SignificantDigitsOf(precision);
  const int d = r.count;
  const int n = r.exponent;
  char* o = out;
  *o++ = negative ? '-' : ' ';
  if (n >= 0 && n < p) {
    const int whole = n + 1;
    for (int i = 0; i < whole; ++i) *o++ = i < d ? r.digits[i] : '0';
    if (d > whole) {
      *o++ = '.';
      std::memcpy(o, r.digits + whole, d - whole);
      o += d - whole;
    }
  } else if (n < 0 && -n + d <= p + 1) {
    *o++ = '.';
    std::memset(o, '0', -n - 1);
    o += -n - 1;
    std::memcpy(o, r.digits, d);
    o += d;
  } else {
    *o++ = r.digits[0];
    if (d > 1) {
      *o++ = '.';
      std::memcpy(o, r.digits + 1, d - 1);
      o += d - 1;
    }
    *o++ = precision == PrecisionClass::Long ? 'D' : 'E';
    *o++ = n < 0 ? '-' : '+';
    o = WriteExponentDigits(o, n < 0 ? -n : n, precision == PrecisionClass::Long ? 3 : 2);
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

char* WriteExponentDigits(char* out, int magnitude, int minimumDigits) {
  char reversed[8];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n < minimumDigits) reversed[n++] = '0';
  while (n > 0) *out++ = reversed[--n];
  return out;
}

PrecisionClass PrecisionClassOf(NumericKind kind) {
  return kind == NumericKind::Single ? PrecisionClass::Short : PrecisionClass::Long;
}

int SignificantDigitsOf(PrecisionClass precision) { return precision == PrecisionClass::Long ? 15 : 6; }

size_t NumberToText(Extended value, PrecisionClass precision, char* out) {
  if (precision == PrecisionClass::Long) value = static_cast<double>(value);
  if (value == 0) {
    out[0] = ' ';
    out[1] = '0';
    return 2;
  }
  const bool negative = value < 0;
  const Extended magnitude = negative ? -value : value;
  if (!(magnitude <= LDBL_MAX)) return NonFiniteText(value, out);
  return LayOut(negative, RoundToSignificantDigits(magnitude, SignificantDigitsOf(precision)), precision, out);
}

size_t NumberToText(Extended value, NumericKind kind, char* out) {
  // An integer kind holds a whole number of at most ten digits: its text is
  // the sign and the digits themselves, as the 15-digit rule would give.
  if ((kind == NumericKind::Int16 || kind == NumericKind::Int32) && value >= -2147483648.0L &&
      value <= 2147483647.0L) {
    const int64_t whole = static_cast<int64_t>(value);
    if (static_cast<Extended>(whole) == value) {
      out[0] = whole < 0 ? '-' : ' ';
      char room[kDecimalDigitsRoom];
      const int length = WriteDecimalDigitsRight(static_cast<uint64_t>(whole < 0 ? -whole : whole), room);
      std::memcpy(out + 1, room + kDecimalDigitsRoom - length, static_cast<size_t>(length));
      return static_cast<size_t>(length) + 1;
    }
  }
  if (kind == NumericKind::Single) value = static_cast<float>(value);
  return NumberToText(value, PrecisionClassOf(kind), out);
}

}  // namespace dovrelt

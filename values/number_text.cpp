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

// The six digits of a `Single` of the usual sizes (1E-3 up to 10^7), found
// from its bits: the value is m x 2^e with m below 2^24, so its first seven
// digits, floor(m x 10^k / 2^-e), fit in 64 bits; the seventh decides, as in
// RoundDigits. False for any other value (the general road takes it).
bool SingleDigits(float value, DecimalDigits& r) {
  static constexpr double kPowers[] = {1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  const double v = value;  // exact, as are the powers' comparisons with it
  if (!(v >= kPowers[0] && v < kPowers[10])) return false;
  int j = 0;  // the decimal exponent of the first digit, plus 3
  while (v >= kPowers[j + 1]) ++j;
  const int exponent = j - 3;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;  // a normal value: 1E-3 is well above the denormals
  const int shift = 150 - static_cast<int>(bits >> 23 & 0xFF);  // value = m x 2^-shift, 0 <= shift <= 33 here
  const uint64_t seven = (m * PowerOfTen(6 - exponent)) >> shift;  // 10^6 <= seven < 10^7
  uint64_t leading = seven / 10;
  r.exponent = exponent;
  if (seven % 10 >= 5 && ++leading == 1'000'000) {
    leading = 100'000;
    ++r.exponent;
  }
  while (leading % 10 == 0) leading /= 10;
  char room[kDecimalDigitsRoom];
  const int count = WriteDecimalDigitsRight(leading, room);
  std::memcpy(r.digits, room + kDecimalDigitsRoom - count, static_cast<size_t>(count));
  r.count = static_cast<uint8_t>(count);
  return true;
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
  if (kind == NumericKind::Single) {
    const float stored = static_cast<float>(value);
    DecimalDigits r;
    if (SingleDigits(stored < 0 ? -stored : stored, r)) return LayOut(stored < 0, r, PrecisionClass::Short, out);
    value = stored;
  }
  return NumberToText(value, PrecisionClassOf(kind), out);
}

}  // namespace dovrelt

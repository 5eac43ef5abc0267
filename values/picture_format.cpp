// Picture formatting: literal text, field parsing, and the text of a number in
// a fixed-point or exponent field.
// Digits come from the exact decimal engine, at most 17 significant ones per
// field; positions a field asks for beyond them print as zeros.
#include "values/picture_format.hpp"

#include <algorithm>
#include <cstring>

#include "platform/shift_jis_path.hpp"
#include "values/exact_decimal.hpp"
#include "values/number_text.hpp"

namespace dovrelt {
namespace {

// Caps the digits that FormatFixed and FormatExponent take from the decimal engine; DigitAt and
// the count tests print zeros past them.
constexpr int kFieldDigits = 17;

// Past the end this gives NUL, which matches no picture character, so callers can look one or two
// characters ahead without a bounds check.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// The counts are 8-bit and wrap, as the field descriptor always kept them.
void Count(int8_t& n) { n = static_cast<int8_t>(static_cast<uint8_t>(n) + 1); }

// Rounds toward minus infinity where plain division rounds toward zero: -1 by 4 gives -1, not 0.
// The room in FormatFixed can be negative.
int FloorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ---- line rules ---------------------------------------------------------------

void AdvanceColumn(LineState& line, int by) {
  int column = line.column + by;
  // The sum is formed as an int and stops at 65535, so a very long line cannot wrap back to a
  // small column.
  line.column = static_cast<uint16_t>(std::min(column, 0xFFFF));
}

void LineEnd(LineState& line, std::string& text) {
  text += "\r\n";
  line.column = 0;
}

void AppendByte(char c, LineState& line, std::string& text) {
  // The break comes before the character that no longer fits, so a line filled exactly to its
  // width stays open until more text arrives.
  if (line.width != 0 && line.column >= line.width) LineEnd(line, text);
  text += c;
  AdvanceColumn(line, 1);
}

void AppendTab(LineState& line, std::string& text) {
  const int stop = (line.column / 8 + 1) * 8;
  // A stop past the width uses up the tab: at column 17 of width 20 the stop is 24, so three
  // blanks and a line end are written and the next character starts at column 0.
  if (line.width != 0 && stop > line.width) {
    if (line.column < line.width) text.append(line.width - line.column, ' ');
    LineEnd(line, text);
    return;
  }
  text.append(stop - line.column, ' ');
  AdvanceColumn(line, stop - line.column);
}

// A double-byte character needs two columns: with one left, it goes to the
// next line whole.
void AppendDoubleByte(char lead, char trail, LineState& line, std::string& text) {
  if (line.width != 0 && (line.column >= line.width || line.column + 1 == line.width)) LineEnd(line, text);
  text += lead;
  text += trail;
  AdvanceColumn(line, 2);
}

// ---- field text -----------------------------------------------------------------

PrecisionClass OverflowPrecisionOf(NumericKind kind) {
  return kind == NumericKind::Single || kind == NumericKind::Int16 ? PrecisionClass::Short : PrecisionClass::Long;
}

char ExponentLetterOf(NumericKind kind) {
  return kind == NumericKind::Single || kind == NumericKind::Int16 ? 'E' : 'D';
}

// "%" and the free-format text of the unrounded value.
size_t OverflowText(Extended value, NumericKind kind, char* out) {
  // Writes from the start of the buffer, so a caller must settle whether the number fits before it
  // writes anything of the field itself.
  out[0] = '%';
  return 1 + NumberToText(value, OverflowPrecisionOf(kind), out + 1);
}

// The digit of a rounded value at decimal exponent x ('0' outside its digits).
char DigitAt(const DecimalDigits& r, int x) {
  // The first digit stands at r.exponent and each later one a place lower: 12.5 has digits 125 and
  // exponent 1, so x = -1 picks index 2, the 5.
  const int i = r.exponent - x;
  return r.count > 0 && i >= 0 && i < r.count ? r.digits[i] : '0';
}

char* Fill(char* o, char c, int count) {
  // Callers may pass a negative count, which memset would take as a huge size.
  if (count <= 0) return o;
  std::memset(o, c, count);
  return o + count;
}

// The common fixed-point field, without grouping, whose rounded value
// times 10^D is the integer `scaled`: its digits are the field's digits, the
// last D of them after the point.
size_t FormatFixedScaled(Extended value, NumericKind kind, const PictureField& f, bool negative, bool signInFront,
                         int room, uint64_t scaled, char* out) {
  const int d = f.decimalPlaces;
  char room20[kDecimalDigitsRoom];
  const int length = WriteDecimalDigitsRight(scaled, room20);
  const char* digits = room20 + kDecimalDigitsRoom - length;
  // With D = 2, 12.34 arrives as 1234, which is at least 100 and splits into 12 and 34. 0.05
  // arrives as 5 and has no integer digits of its own.
  const bool oneOrMore = scaled >= PowerOfTen(d);
  const int integerDigits = oneOrMore ? length - d : 0;
  const int integerChars = oneOrMore ? integerDigits : (f.integerPositions > 0 ? 1 : 0);
  // The lone "0" needs a position too: -0.5 in "#.##" has N = 1, the sign takes it, room is 0 and
  // the number overflows.
  if (integerChars > room) return OverflowText(value, kind, out);

  // The fill goes in front of the sign and currency, so both stand directly against the number.
  char* o = Fill(out, f.asteriskFill ? '*' : ' ', room - integerChars);
  if (signInFront) *o++ = negative ? '-' : (f.sign == SignMode::LeadingPlus ? '+' : ' ');
  if (f.currency) *o++ = kCurrencyCharacter;
  if (oneOrMore) {
    std::memcpy(o, digits, static_cast<size_t>(integerDigits));
    o += integerDigits;
    if (f.decimalPoint) *o++ = '.';
    std::memcpy(o, digits + integerDigits, static_cast<size_t>(d));
    o += d;
  } else {
    if (integerChars == 1) *o++ = '0';
    if (f.decimalPoint) *o++ = '.';
    if (scaled == 0) {
      o = Fill(o, '0', d);
    } else {
      // Restores the zeros that the integer form drops: 5 with D = 2 becomes "05".
      o = Fill(o, '0', d - length);
      std::memcpy(o, digits, static_cast<size_t>(length));
      o += length;
    }
  }
  // A trailing sign has its own column outside N, which is why room is not reduced for it.
  // TrailingMinus writes a blank for a positive number to keep the width equal.
  if (f.sign == SignMode::TrailingPlus) *o++ = negative ? '-' : '+';
  if (f.sign == SignMode::TrailingMinus) *o++ = negative ? '-' : ' ';
  return static_cast<size_t>(o - out);
}

size_t FormatFixed(Extended value, NumericKind kind, const PictureField& f, char* out) {
  const bool negative = value < 0;  // a zero of either sign is positive
  const Extended magnitude = negative ? -value : value;
  const int n = f.integerPositions;
  const int d = f.decimalPlaces;
  const bool signInFront =
      f.sign == SignMode::LeadingPlus || f.sign == SignMode::Blank || (f.sign == SignMode::Floating && negative);
  const int room = n - (signInFront ? 1 : 0) - (f.currency ? 1 : 0);  // digits and commas

  DecimalDigits rounded;  // count 0: zero, or rounded to zero
  if (magnitude != 0) {
    // The negated comparison also catches NaN, for which every comparison is false, along with
    // infinity.
    if (!(magnitude <= LDBL_MAX)) return OverflowText(value, kind, out);
    // With grouping, every fourth position from the right goes to a comma: room 7 holds six
    // digits, as in 123,456, and room 8 still only six.
    const int capacity = f.grouping ? room - FloorDivide(room, 4) : room;
    uint64_t scaled;
    int leading;
    // Grouped fields stay off this road because FormatFixedScaled writes no commas. When the
    // rounding declines a value, the digit road below takes it.
    if (!f.grouping && RoundAtDecimalPlaces(magnitude, d, &scaled, &leading)) {
      // Tests the integer part before rounding. A carry is caught later by FormatFixedScaled: 9.99
      // in "#.#" passes here, becomes 100 tenths and then needs two digits.
      if (leading >= 0 && leading + 1 > capacity) return OverflowText(value, kind, out);
      return FormatFixedScaled(value, kind, f, negative, signInFront, room, scaled, out);
    }
    const TruncatedDigits t = TruncateToDigits(magnitude, kFieldDigits);
    if (t.exponent >= 0 && t.exponent + 1 > capacity) return OverflowText(value, kind, out);
    // Keeping e + 1 + D digits rounds at the last decimal place; with none
    // kept the first digit decides between zero and one unit of that place.
    const int keep = t.exponent + 1 + d;
    // With D = 2, 0.006 has exponent -3, so keep is 0 and the 6 rounds up to 0.01. 0.0006 gives
    // keep -1, less than half a unit, and rounded stays empty.
    if (keep >= 0) rounded = RoundDigits(ShortenDigits(t, std::min(keep, kFieldDigits)));
  } else if (!f.grouping && d >= 0 && d <= 19) {
    // 10^19 is the largest power of ten a uint64_t holds. A zero with any other D, including a
    // wrapped negative one, goes on to the digit loops.
    return FormatFixedScaled(value, kind, f, negative, signInFront, room, 0, out);
  }

  const bool oneOrMore = rounded.count > 0 && rounded.exponent >= 0;
  const int e = rounded.exponent;
  // The "0" in front of the point counts against N, which still includes the
  // sign and currency positions.
  const int integerChars = oneOrMore ? e + 1 + (f.grouping ? e / 3 : 0) : (n > 0 ? 1 : 0);
  // Rounding may have added a digit, and with it a comma: 999.96 in "#,##.#" passes the capacity
  // test but becomes 1,000.0, five characters for four positions.
  if (integerChars > room) return OverflowText(value, kind, out);

  char* o = Fill(out, f.asteriskFill ? '*' : ' ', room - integerChars);
  if (signInFront) *o++ = negative ? '-' : (f.sign == SignMode::LeadingPlus ? '+' : ' ');
  if (f.currency) *o++ = kCurrencyCharacter;
  if (oneOrMore) {
    for (int x = e; x >= 0; --x) {
      // A comma goes before each digit whose exponent is one less than a multiple of 3, except the
      // first: in 1234567 that is x = 5 and x = 2.
      if (f.grouping && x < e && (x + 1) % 3 == 0) *o++ = ',';
      *o++ = DigitAt(rounded, x);
    }
  } else if (integerChars == 1) {
    *o++ = '0';
  }
  if (f.decimalPoint) *o++ = '.';
  for (int j = 1; j <= d; ++j) *o++ = DigitAt(rounded, -j);
  if (f.sign == SignMode::TrailingPlus) *o++ = negative ? '-' : '+';
  if (f.sign == SignMode::TrailingMinus) *o++ = negative ? '-' : ' ';
  return static_cast<size_t>(o - out);
}

size_t FormatExponent(Extended value, NumericKind kind, const PictureField& f, char* out) {
  const bool negative = value < 0;
  const Extended magnitude = negative ? -value : value;
  if (!(magnitude <= LDBL_MAX)) return OverflowText(value, kind, out);
  // One position is kept for the sign even when the number is positive, so "##.##^^^^" shows one
  // integer digit.
  const int k = f.integerPositions - 1 - (f.currency ? 1 : 0);  // integer digits shown
  const int d = std::max<int>(f.decimalPlaces, 0);
  const char sign = negative ? '-' : (f.sign == SignMode::LeadingPlus ? '+' : ' ');

  DecimalDigits rounded;
  int exponent = 1;  // zero is written with exponent +1
  bool overflow;
  if (magnitude != 0) {
    rounded = RoundToSignificantDigits(magnitude, std::clamp(k + d, 1, kFieldDigits));
    // Uses the exponent after rounding, so a carry is included. 1234.5 with k = 1 and D = 2 rounds
    // to digits 123 with exponent 3, giving 1.23 and +3.
    exponent = rounded.exponent - k + 1;
    overflow = k < 0;
  } else {
    // Zero needs a position for its "0", while a nonzero number can do with k = 0 and start at the
    // point.
    overflow = k < 1;
  }
  const int absExponent = exponent < 0 ? -exponent : exponent;
  if (f.exponentDigits == 2 && absExponent >= 100) overflow = true;  // written in full all the same

  char* o = out;
  // Unlike FormatFixed, an overflow here only puts the mark before the field's own text; the free
  // format is not used.
  if (overflow) *o++ = '%';
  if (magnitude != 0) {
    *o++ = sign;
    if (f.currency) *o++ = kCurrencyCharacter;
    // The index runs on from the integer digits into the decimal places, so the point falls inside
    // one run of digits.
    int i = 0;
    for (; i < k; ++i) *o++ = i < rounded.count ? rounded.digits[i] : '0';
    if (f.decimalPoint) *o++ = '.';
    for (int j = 0; j < d; ++j, ++i) *o++ = i < rounded.count ? rounded.digits[i] : '0';
  } else {
    // Zero shows a single integer digit, so k - 1 fill characters keep it as wide as a nonzero
    // number in the same field.
    o = Fill(o, f.asteriskFill ? '*' : ' ', k - 1);
    *o++ = sign;
    if (f.currency) *o++ = kCurrencyCharacter;
    if (k >= 1) *o++ = '0';
    if (f.decimalPoint) *o++ = '.';
    o = Fill(o, '0', d);
  }
  *o++ = ExponentLetterOf(kind);
  *o++ = exponent < 0 ? '-' : '+';
  o = WriteExponentDigits(o, absExponent, f.exponentDigits);
  return static_cast<size_t>(o - out);
}

}  // namespace

bool IsStringFieldStart(char c) { return c == '!' || c == '&' || c == '@'; }

bool IsFieldStart(std::string_view picture, size_t position) {
  const char c = At(picture, position);
  const char next = At(picture, position + 1);
  switch (c) {
    case '#':
    case '!':
    case '&':
    case '@':
      return true;
    case '*':
      return next == '*';
    case kCurrencyCharacter:
      return next == kCurrencyCharacter;
    case '+':
      return next == '#' || (next == '.' && At(picture, position + 2) == '#');
    case '.':
      return next == '#';
    default:
      return false;
  }
}

size_t CopyLiteralText(std::string_view picture, size_t position, LineState& line, std::string& text) {
  while (position < picture.size() && !IsFieldStart(picture, position)) {
    if (picture[position] == '_') {
      // The escaped character is handled below without another field test, so "_#" prints "#" and
      // "__" prints "_".
      ++position;
      if (position == picture.size()) break;  // nothing left to escape: prints nothing
    }
    const unsigned char c = static_cast<unsigned char>(picture[position]);
    if (c == '\t') {
      AppendTab(line, text);
      ++position;
    } else if (IsShiftJisLeadByte(c) && position + 1 < picture.size()) {
      // Both bytes are consumed together because a Shift-JIS trail byte can equal "@", "_" or the
      // currency character and must not be read as one.
      AppendDoubleByte(picture[position], picture[position + 1], line, text);
      position += 2;
    } else {
      AppendByte(picture[position], line, text);
      ++position;
    }
  }
  return position;
}

void AppendWithLineWidth(const char* bytes, size_t count, LineState& line, std::string& text) {
  if (line.width == 0) {
    text.append(bytes, count);
    AdvanceColumn(line, static_cast<int>(count));
    return;
  }
  for (size_t i = 0; i < count; ++i) AppendByte(bytes[i], line, text);
}

PictureField ParsePictureField(std::string_view picture, size_t& position) {
  PictureField f;
  size_t i = position;
  if (At(picture, i) == '+') {
    f.sign = SignMode::LeadingPlus;
    // The plus counts in N because the formatters take the sign's position out again.
    Count(f.integerPositions);
    ++i;
  }
  // Only an asterisk at the head of the field turns on the fill; a later one merely counts as a
  // position.
  if (At(picture, i) == '*') f.asteriskFill = true;
  bool afterPoint = false;
  for (; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c != '#' && c != '*' && c != kCurrencyCharacter && c != ',' && c != '.') break;
    if (c == kCurrencyCharacter) f.currency = true;
    if (c == ',') f.grouping = true;
    if (afterPoint) {
      // After the point even a comma or a second point counts as a decimal place, and a comma
      // there still turns on grouping.
      Count(f.decimalPlaces);
    } else if (c == '.') {
      f.decimalPoint = true;
      afterPoint = true;
    } else {
      Count(f.integerPositions);
    }
  }
  if (picture.substr(std::min(i, picture.size()), 4) == "^^^^") {
    i += 4;
    f.exponentDigits = 2;
    if (At(picture, i) == '^') {
      f.exponentDigits = 3;
      ++i;
    }
    // Leaving Floating also keeps the trailing-sign test below from running, so a "+" or "-" after
    // the exponent marks is not part of this field.
    if (f.sign != SignMode::LeadingPlus) f.sign = SignMode::Blank;
    // FormatExponent always takes one position for the sign, so ".##^^^^" gets one here.
    if (f.integerPositions == 0) f.integerPositions = 1;
  }
  if (f.sign == SignMode::Floating) {
    if (At(picture, i) == '+') {
      f.sign = SignMode::TrailingPlus;
      ++i;
    } else if (At(picture, i) == '-') {
      f.sign = SignMode::TrailingMinus;
      ++i;
    }
  }
  position = i;
  return f;
}

size_t FormatWithPicture(Extended value, NumericKind kind, const PictureField& field, char* out) {
  // Drops precision the kind does not have, so that extra bits cannot show up as digits or tip the
  // rounding.
  if (kind == NumericKind::Double) value = static_cast<double>(value);
  if (kind == NumericKind::Single) value = static_cast<float>(value);
  return field.exponentDigits == 0 ? FormatFixed(value, kind, field, out) : FormatExponent(value, kind, field, out);
}

}  // namespace dovrelt

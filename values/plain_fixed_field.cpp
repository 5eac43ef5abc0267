// The plain fixed-point field: the rounded value times 10^D as one integer,
// its digits written from the last decimal place leftwards, then the point,
// the integer digits (or the single "0"), the sign and the blanks in front.
#include "values/plain_fixed_field.hpp"

#include <cstring>

#include "values/exact_decimal.hpp"

namespace dovrelt {
namespace {

// The longest digit string the short road writes: RoundAtDecimalPlaces
// keeps the rounded value below 10^17, and a carry can only reach 10^17.
constexpr int kDigits = 17;
constexpr int kMaxPlainPlaces = 16;
constexpr uint64_t kDigitsLimit = 100'000'000'000'000'000;

struct DigitPairs {
  char bytes[200];
};
constexpr DigitPairs MakeDigitPairs() {
  DigitPairs p{};
  for (int i = 0; i < 100; ++i) {
    p.bytes[2 * i] = static_cast<char>('0' + i / 10);
    p.bytes[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}
constexpr DigitPairs kPairs = MakeDigitPairs();

// The eight digits of v < 10^8, leading zeros included.
inline void WriteEight(char* out, uint32_t v) {
  const uint32_t high = v / 10000;
  const uint32_t low = v % 10000;
  std::memcpy(out, &kPairs.bytes[2 * (high / 100)], 2);
  std::memcpy(out + 2, &kPairs.bytes[2 * (high % 100)], 2);
  std::memcpy(out + 4, &kPairs.bytes[2 * (low / 100)], 2);
  std::memcpy(out + 6, &kPairs.bytes[2 * (low % 100)], 2);
}

}  // namespace

bool IsPlainFixedField(const PictureField& f) {
  return f.exponentDigits == 0 && !f.grouping && !f.currency && !f.asteriskFill && f.sign == SignMode::Floating &&
         f.integerPositions >= 0 && f.decimalPlaces >= 0 && f.decimalPlaces <= kMaxPlainPlaces;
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
        (leading >= 0 && leading + 1 > room) || scaled >= kDigitsLimit) {
      return FormatWithPicture(value, kind, f, out);
    }
  }

  // The rounded value times 10^D as 17 digits, leading zeros included: the
  // last D are the decimal places, the ones before them the integer part.
  char digits[kDigits];
  const uint64_t upper = scaled / 100'000'000;
  digits[0] = static_cast<char>('0' + upper / 100'000'000);
  WriteEight(digits + 1, static_cast<uint32_t>(upper % 100'000'000));
  WriteEight(digits + 9, static_cast<uint32_t>(scaled % 100'000'000));
  const int integerSlots = kDigits - d;
  int first = 0;
  while (first < integerSlots && digits[first] == '0') ++first;
  const int integerDigits = integerSlots - first;
  // Below 1 the field shows a single "0" when it has integer positions; it
  // counts against N with the sign.
  const int integerChars = integerDigits != 0 ? integerDigits : (n > 0 ? 1 : 0);
  if (integerChars > room) return FormatWithPicture(value, kind, f, out);

  char* o = out;
  std::memset(o, ' ', static_cast<size_t>(room - integerChars));
  o += room - integerChars;
  if (negative) *o++ = '-';
  if (integerDigits != 0) {
    std::memcpy(o, digits + first, static_cast<size_t>(integerDigits));
    o += integerDigits;
  } else if (integerChars == 1) {
    *o++ = '0';
  }
  if (f.decimalPoint) *o++ = '.';
  std::memcpy(o, digits + integerSlots, static_cast<size_t>(d));
  o += d;
  return static_cast<size_t>(o - out);
}

}  // namespace dovrelt

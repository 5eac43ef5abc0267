// Text-to-number conversion: decimal scanning, kind choice, '&' radix digits.
// The digits are gathered in a 96-bit integer (28 decimal digits), truncated
// to a 64-bit significand and scaled by the decimal power table, one product
// per set bit of the exponent, each rounded to extended. Nothing here
// allocates; the five-character fields of the mesh files go through this code
// forty thousand times per sheet.
#include "io/text_to_number.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "io/decimal_power_table.hpp"
#include "io/raise_sites.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

constexpr int kMaxHeldDigits = 28;
constexpr int64_t kDecimalExponentLimit = 512;
// Exponent digits beyond this are only counted as "too big". It is far above
// any digit count a text can hold, so the saturation never turns an
// out-of-range exponent into an in-range one.
constexpr int64_t kExponentSaturation = 1'000'000'000'000;

// Smallest magnitudes that round to infinity when stored: the midpoint
// between the largest finite value and the next power of two (the midpoint
// itself rounds to the even neighbour, which is the power of two).
constexpr Extended kSingleOverflowLimit = 0x1.ffffffp+127L;
constexpr Extended kDoubleOverflowLimit = 0x1.fffffffffffff8p+1023L;

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// ---- Rounding to an integral value ---------------------------------------------

// Nearest integral value, ties to even. For |x| < 2^62 adding and removing
// 1.5 * 2^63 leaves the sum in the binade whose unit is 1, so the addition
// itself rounds (to nearest even, the unit's mode). Two additions are
// cheaper than the microcoded frndint, and this runs for every field of the
// mesh files.
inline Extended RoundToIntegral(Extended x) {
  constexpr Extended kMagic = 0x1.8p63L;
  if (!(std::fabs(x) < 0x1p62L)) return X87RoundInt(x);
  const Extended sum = x + kMagic;
  return sum - kMagic;
}

// ---- Stores into a kind -----------------------------------------------------
// Each returns false, leaving its outputs alone, when the value does not fit.
// The floating stores compare with the limit first, so a value that does not
// fit leaves no overflow flag behind for the next arithmetic check to find.

inline bool StoreSingle(Extended value, NumericKind* kind, Extended* stored) {
  if (!(std::fabs(value) < kSingleOverflowLimit)) return false;
  const float single = static_cast<float>(value);
  *kind = NumericKind::Single;
  *stored = single;
  return true;
}

inline bool StoreDouble(Extended value, NumericKind* kind, Extended* stored) {
  if (!(std::fabs(value) < kDoubleOverflowLimit)) return false;
  const double real = static_cast<double>(value);
  *kind = NumericKind::Double;
  *stored = real;
  return true;
}

// Rounds to the nearest integer, ties to even, then checks the range.
inline bool StoreInteger(Extended value, Extended low, Extended high, NumericKind integerKind, NumericKind* kind,
                         Extended* stored) {
  Extended rounded = RoundToIntegral(value);
  if (!(rounded >= low && rounded <= high)) return false;
  if (rounded == 0) rounded = 0;  // no negative zero in an integer kind
  *kind = integerKind;
  *stored = rounded;
  return true;
}

// An exact integer in range is stored as it is.
inline void StoreExactInteger(Extended value, NumericKind integerKind, NumericKind* kind, Extended* stored) {
  *kind = integerKind;
  *stored = value == 0 ? 0 : value;
}

inline bool ExactInRange(Extended value, Extended low, Extended high) {
  return value >= low && value <= high && RoundToIntegral(value) == value;
}

// ---- Significand accumulator -----------------------------------------------

// Up to 28 decimal digits (94 bits). The first 19 always fit in 64 bits, and
// a mesh field has five, so the wide arithmetic is only entered past them.
class DigitAccumulator {
 public:
  static constexpr int kNarrowDigits = 19;

  int held() const { return held_; }
  bool IsZero() const { return held_ == 0; }

  void Add(unsigned digit) {
    if (held_ < kNarrowDigits) {
      narrow_ = narrow_ * 10 + digit;
    } else {
      if (held_ == kNarrowDigits) wide_ = narrow_;
      wide_ = wide_ * 10 + digit;
    }
    ++held_;
  }

  // The extended value: more than 64 bits are cut to the top 64 (the dropped
  // bits are lost, not rounded); fewer are exact.
  Extended Value() const {
    if (held_ <= kNarrowDigits) return static_cast<Extended>(narrow_);
    const uint64_t high = static_cast<uint64_t>(wide_ >> 64);
    if (high == 0) return static_cast<Extended>(static_cast<uint64_t>(wide_));
    const int shift = 64 - __builtin_clzll(high);
    const uint64_t significand = static_cast<uint64_t>(wide_ >> shift);
    return static_cast<Extended>(significand) * static_cast<Extended>(uint64_t{1} << shift);
  }

  // True when Value() is the accumulator itself, without a cut.
  bool Exact() const { return held_ <= kNarrowDigits || (wide_ >> 64) == 0; }

 private:
  int held_ = 0;
  uint64_t narrow_ = 0;
  unsigned __int128 wide_ = 0;
};

// One product per set bit of |exponent|, from the bit worth 256 down to the
// bit worth 1, each rounded to extended. |exponent| < 512.
Extended ScaleByPowerOfTen(Extended value, int64_t exponent) {
  const auto& table = exponent > 0 ? kPowersOfTenUp : kPowersOfTenDown;
  const unsigned magnitude = static_cast<unsigned>(exponent > 0 ? exponent : -exponent);
  for (size_t i = 0; i < kPowerTableSize; ++i) {
    if (magnitude & (256u >> i)) value = value * table[i];
  }
  return value;
}

int KindCode(NumericKind kind) {
  switch (kind) {
    case NumericKind::Int16: return kRequestInt16;
    case NumericKind::Int32: return kRequestInt32;
    case NumericKind::Single: return kRequestSingle;
    case NumericKind::Double: return kRequestDouble;
  }
  return kNoNumber;
}

// ---- Decimal scan --------------------------------------------------------------

// The scan behind `ParseDecimal`. *integral is set when the value is known to
// be an exact integer without looking at it (digits only, no scaling, no cut),
// which spares the integer test on the common path of the kind choice.
[[gnu::always_inline]] inline bool ScanDecimal(const char* text, size_t length, size_t position, ParsedDecimal* out,
                                                bool* integral) {
  *integral = false;
  out->value = 0;
  out->hint = 0;
  out->end = position;
  if (position >= length) return false;

  const char* p = text + position;
  const char* const stop = text + length;
  auto skipBlanks = [&] {
    while (p < stop && *p == ' ') ++p;
  };

  skipBlanks();
  bool negative = false;
  if (p < stop && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }

  // Leading zeros (and a '.') mark the text as a number even without a
  // significant digit: "0" and "." are zero, "-" is nothing.
  bool marked = false;
  for (; p < stop; ++p) {
    if (*p == '0') {
      marked = true;
    } else if (*p != ' ') {
      break;
    }
  }

  DigitAccumulator digits;
  int64_t exponent = 0;  // decimal exponent of the accumulator

  for (; p < stop; ++p) {
    const char c = *p;
    if (IsDigit(c)) {
      if (digits.held() < kMaxHeldDigits) {
        digits.Add(static_cast<unsigned>(c - '0'));
      } else {
        ++exponent;  // counted, not held
      }
    } else if (c != ' ') {
      break;
    }
  }

  if (p < stop && *p == '.') {
    marked = true;
    ++p;
    if (digits.IsZero()) {
      for (; p < stop; ++p) {
        if (*p == '0') {
          --exponent;
        } else if (*p != ' ') {
          break;
        }
      }
    }
    for (; p < stop; ++p) {
      const char c = *p;
      if (IsDigit(c)) {
        if (digits.held() < kMaxHeldDigits) {
          digits.Add(static_cast<unsigned>(c - '0'));
          --exponent;
        }
      } else if (c != ' ') {
        break;
      }
    }
  }

  if (digits.IsZero() && !marked) return false;

  uint8_t hint = digits.held() <= 7 ? kHintShort : kHintLong;

  // An exponent letter counts only when it follows the number directly: in
  // "1 E5" the blank has ended the number and the letter is left unread.
  if (p < stop && p[-1] != ' ') {
    const char letter = static_cast<char>(*p | 0x20);
    if (letter == 'e' || letter == 'd') {
      hint = letter == 'e' ? kHintExponentE : kHintExponentD;
      ++p;
      skipBlanks();
      bool exponentNegative = false;
      if (p < stop && (*p == '-' || *p == '+')) {
        exponentNegative = *p == '-';
        ++p;
      }
      int64_t written = 0;
      for (; p < stop; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
          written = written * 10 + (c - '0');
          if (written > kExponentSaturation) written = kExponentSaturation;
        } else if (c != ' ') {
          break;
        }
      }
      exponent += exponentNegative ? -written : written;
    }
  }

  out->hint = hint;
  out->end = static_cast<size_t>(p - text);
  if (digits.IsZero()) {  // zero, whatever the exponent
    *integral = true;
    return true;
  }
  if (exponent >= kDecimalExponentLimit || exponent <= -kDecimalExponentLimit) return false;

  Extended value = digits.Value();
  if (negative) value = -value;
  if (exponent != 0) {
    value = ScaleByPowerOfTen(value, exponent);
  } else {
    *integral = digits.Exact();
  }
  out->value = value;
  return true;
}

// ---- The plain road ------------------------------------------------------------

// ScaleByPowerOfTen for 0 < places < 16: the same products in the same
// order (the bits worth 8, 4, 2 and 1), without looking at the others.
inline Extended ScaleDownBySmallPower(Extended value, unsigned places) {
  constexpr size_t kBit8 = kPowerTableSize - 4;  // the entry of the bit worth 8
  if (places & 8) value = value * kPowersOfTenDown[kBit8];
  if (places & 4) value = value * kPowersOfTenDown[kBit8 + 1];
  if (places & 2) value = value * kPowersOfTenDown[kBit8 + 2];
  if (places & 1) value = value * kPowersOfTenDown[kBit8 + 3];
  return value;
}

// The numbers the program writes and reads back (work files, mesh fields,
// cell index) are plain: blanks, an optional sign, digits, an optional point
// and digits, and nothing after them. For such a text, which must reach the
// end of the text with at most 19 digits, this gives what ScanDecimal gives,
// in one pass: the digits as one 64-bit integer (leading zeros add nothing
// to it, so its digit count is the count from the first significant digit,
// which decides the hint), and the exponent minus the number of places
// after the point. False, with nothing stored, for every other text.
// Eight ASCII digits as one number, in the lanes of one little-endian word:
// pairs, then fours, then the eight (the first digit is the lowest byte).
inline bool EightDigitsAt(const char* p, uint64_t* eight) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  // Every byte 0x30..0x39: its high half is 3, and adding 6 keeps it 3.
  if ((w & 0xF0F0F0F0F0F0F0F0ull) != 0x3030303030303030ull ||
      ((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) != 0x3030303030303030ull) {
    return false;
  }
  w -= 0x3030303030303030ull;
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFull;            // four pairs
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFull;          // two fours
  *eight = ((w & 0xFFFF) * 10000 + (w >> 32));                // the eight
  return true;
}

// Appends the digits at p (up to `end` or the first other byte) to `value`,
// eight at a time where eight follow.
[[gnu::always_inline]] inline void AddDigits(const char*& p, const char* end, uint64_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t eight;
    while (end - p >= 8 && EightDigitsAt(p, &eight)) {
      value = value * 100'000'000 + eight;
      p += 8;
    }
  }
  for (unsigned digit; p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p) value = value * 10 + digit;
}

// The scan of a plain number from text[position] up to the first byte that
// is not a digit or its point: *stop gets that index. False when there is
// no digit, more than 19, or no room to tell (the text ends inside blanks or
// the sign).
[[gnu::always_inline]] inline bool ScanPlainPrefix(const char* text, size_t length, size_t position,
                                                   ParsedDecimal* out, bool* integral, size_t* stop) {
  constexpr ptrdiff_t kPlainDigits = 19;
  const char* p = text + position;
  const char* const end = text + length;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  const char* const first = p;
  uint64_t value = 0;
  AddDigits(p, end, value);
  ptrdiff_t places = 0;
  const bool hasPoint = p < end && *p == '.';
  if (hasPoint) {
    const char* const point = ++p;
    AddDigits(p, end, value);
    places = p - point;
  }
  const ptrdiff_t digits = p - first - (hasPoint ? 1 : 0);
  // The 64-bit sum is only trusted up to 19 digits.
  if (digits <= 0 || digits > kPlainDigits) return false;
  *stop = static_cast<size_t>(p - text);
  out->hint = value < 10'000'000 ? kHintShort : kHintLong;
  out->end = *stop;
  if (value == 0) {  // zero, whatever the sign
    out->value = 0;
    *integral = true;
    return true;
  }
  Extended v = static_cast<Extended>(value);
  if (negative) v = -v;
  *integral = places == 0;
  if (places >= 16) {
    v = ScaleByPowerOfTen(v, -places);
  } else if (places != 0) {
    v = ScaleDownBySmallPower(v, static_cast<unsigned>(places));
  }
  out->value = v;
  return true;
}

// The numbers the program writes and reads back (work files, mesh fields,
// cell index) are plain: blanks, an optional sign, digits, an optional point
// and digits, and nothing after them. For such a text, which must reach the
// end of the text with at most 19 digits, this gives what ScanDecimal gives,
// in one pass: the digits as one 64-bit integer (leading zeros add nothing
// to it, so its digit count is the count from the first significant digit,
// which decides the hint), and the exponent minus the number of places
// after the point. False, with nothing stored, for every other text.
[[gnu::always_inline]] inline bool ScanPlainDecimal(const char* text, size_t length, size_t position,
                                                    ParsedDecimal* out, bool* integral) {
  size_t stop;
  return ScanPlainPrefix(text, length, position, out, integral, &stop) && stop == length;
}

// ---- Kind choice (request 0) -----------------------------------------------

// Chooses the kind for a parsed number; *end may move past type marks.
// Returns the kind code or kDoesNotFit.
int ChooseKind(const char* text, size_t length, const ParsedDecimal& parsed, bool integral, size_t* end,
               NumericKind* kind, Extended* stored) {
  const Extended value = parsed.value;
  if (parsed.hint == kHintExponentE) return StoreSingle(value, kind, stored) ? kRequestSingle : kDoesNotFit;
  if (parsed.hint == kHintExponentD) return StoreDouble(value, kind, stored) ? kRequestDouble : kDoesNotFit;

  // A type mark after the number decides first. A '%' that cannot be
  // honoured is taken anyway and the byte after it is looked at in turn.
  while (*end < length) {
    const char mark = text[*end];
    if (mark == '&') {
      ++*end;
      if (IsExactInt32(value)) {
        StoreExactInteger(value, NumericKind::Int32, kind, stored);
        return kRequestInt32;
      }
      return StoreDouble(value, kind, stored) ? kRequestDouble : kDoesNotFit;
    }
    if (mark == '%') {
      ++*end;
      if (IsExactInt16(value)) {
        StoreExactInteger(value, NumericKind::Int16, kind, stored);
        return kRequestInt16;
      }
      continue;
    }
    if (mark == '!') {
      ++*end;
      return StoreSingle(value, kind, stored) ? kRequestSingle : kDoesNotFit;
    }
    if (mark == '#') {
      ++*end;
      return StoreDouble(value, kind, stored) ? kRequestDouble : kDoesNotFit;
    }
    break;
  }

  if (integral ? (value >= -32768.0L && value <= 32767.0L) : IsExactInt16(value)) {
    StoreExactInteger(value, NumericKind::Int16, kind, stored);
    return kRequestInt16;
  }
  if (integral ? (value >= -2147483648.0L && value <= 2147483647.0L) : IsExactInt32(value)) {
    StoreExactInteger(value, NumericKind::Int32, kind, stored);
    return kRequestInt32;
  }
  if (parsed.hint == kHintShort && StoreSingle(value, kind, stored)) return kRequestSingle;
  return StoreDouble(value, kind, stored) ? kRequestDouble : kDoesNotFit;
}

}  // namespace

// ---- ParseDecimal --------------------------------------------------------------

bool ParseDecimal(const char* text, size_t length, size_t position, ParsedDecimal* out) {
  bool integral;
  return ScanDecimal(text, length, position, out, &integral);
}

// ---- ParseTyped ----------------------------------------------------------------

namespace {

// The store of a scanned number in the requested kind (or the one chosen).
[[gnu::always_inline]] inline int StoreTyped(const char* text, size_t length, const ParsedDecimal& parsed,
                                             bool integral, size_t* position, int request, TypedValue* out) {
  size_t end = parsed.end;
  NumericKind kind = NumericKind::Int16;
  Extended stored = 0;
  int code = kDoesNotFit;
  const bool noLetter = (parsed.hint & kHintNoLetter) != 0;
  switch (request) {
    case kRequestInt16:
      if (StoreInteger(parsed.value, -32768.0L, 32767.0L, NumericKind::Int16, &kind, &stored)) code = kRequestInt16;
      break;
    case kRequestInt32:
      if (StoreInteger(parsed.value, -2147483648.0L, 2147483647.0L, NumericKind::Int32, &kind, &stored)) {
        code = kRequestInt32;
      }
      break;
    case kRequestSingle:
      if (StoreSingle(parsed.value, &kind, &stored)) code = kRequestSingle;
      if (noLetter && end < length && text[end] == '!') ++end;
      break;
    case kRequestDouble:
      if (StoreDouble(parsed.value, &kind, &stored)) code = kRequestDouble;
      if (noLetter && end < length && text[end] == '#') ++end;
      break;
    case kRequestChoose:
      code = ChooseKind(text, length, parsed, integral, &end, &kind, &stored);
      break;
    default:
      return kNoNumber;
  }
  if (code < 0) return code;
  *position = end;
  // Field by field: a copy of the whole struct right after the x87 store of
  // its value would stall on store forwarding.
  out->kind = kind;
  out->value = stored;
  return code;
}

template <bool kPlainRoad>
int ParseTypedBy(const char* text, size_t length, size_t* position, int request, TypedValue* out) {
  ParsedDecimal parsed;
  bool integral;
  if (!(kPlainRoad && ScanPlainDecimal(text, length, *position, &parsed, &integral)) &&
      !ScanDecimal(text, length, *position, &parsed, &integral)) {
    return parsed.hint == 0 ? kNoNumber : kDoesNotFit;
  }
  return StoreTyped(text, length, parsed, integral, position, request, out);
}

}  // namespace

bool ConvertPlainNumber(const char* text, size_t available, NumericKind kind, size_t* start, size_t* stop,
                        TypedValue* out) {
  ParsedDecimal parsed;
  bool integral;
  if (!ScanPlainPrefix(text, available, 0, &parsed, &integral, stop) || *stop == available) return false;
  const unsigned char next = static_cast<unsigned char>(text[*stop]);
  if (static_cast<unsigned>(next - '0') < 10 || next == '.' || next == '+' || next == '-') return false;
  size_t first = 0;
  while (text[first] == ' ') ++first;
  *start = first;
  // The field text is text[first, stop); the store sees it as ConvertField would.
  size_t position = 0;
  parsed.end -= first;
  return StoreTyped(text + first, *stop - first, parsed, integral, &position, KindCode(kind), out) > 0;
}

int ParseTyped(const char* text, size_t length, size_t* position, int request, TypedValue* out) {
  return ParseTypedBy<true>(text, length, position, request, out);
}

int ParseTypedGeneral(const char* text, size_t length, size_t* position, int request, TypedValue* out) {
  return ParseTypedBy<false>(text, length, position, request, out);
}

// ---- NumericValueOfText ----------------------------------------------------------

namespace {

// The value into `result` (left as Int16 0 when the text starts no number);
// false when the number does not fit its kind or its exponent is out of range.
template <bool kPlainRoad>
bool NumericValueOfTextBy(std::string_view text, TypedValue& result) {
  const char* const s = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return true;

  // The first byte must start a number; anything else is Int16 0.
  const char first = s[i];
  const char next = i + 1 < n ? s[i + 1] : '\0';
  if (first == '&') {
    const char letter = static_cast<char>(next | 0x20);
    if ((letter == 'h' || letter == 'o') && i + 2 < n) {
      result.kind = NumericKind::Double;
      result.value = ParseRadix(s + i + 1, n - i - 1);
    }
    return true;
  }
  const bool starts = IsDigit(first) || ((first == '+' || first == '-') && (IsDigit(next) || next == '.')) ||
                      (first == '.' && IsDigit(next));
  if (!starts) return true;

  if constexpr (kPlainRoad) {
    // Up to nine digits, a minus before them, and the end, a blank or a
    // string end byte after them: an exact integer, Int16 where it fits and
    // Int32 otherwise, as the scan below chooses for it. "-0" is left to it.
    const bool negative = first == '-';
    size_t k = i + (negative ? 1 : 0);
    const size_t digitsEnd = k + 10 < n ? k + 10 : n;
    uint32_t magnitude = 0;
    const size_t digitsStart = k;
    while (k < digitsEnd && IsDigit(s[k])) magnitude = magnitude * 10 + static_cast<uint32_t>(s[k++] - '0');
    const size_t digits = k - digitsStart;
    if (digits > 0 && digits <= 9 && (k == n || s[k] == ' ' || s[k] == '\0') && !(negative && magnitude == 0)) {
      const int32_t value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
      result.kind = value >= -32768 && value <= 32767 ? NumericKind::Int16 : NumericKind::Int32;
      result.value = value;
      return true;
    }
  }

  // The number ends at the first blank (or string end byte): "12 34" is 12.
  // A plain number that ends there is scanned once.
  size_t position = i;
  size_t stop;
  ParsedDecimal parsed;
  bool integral;
  int code;
  if (kPlainRoad && ScanPlainPrefix(s, n, i, &parsed, &integral, &stop) &&
      (stop == n || s[stop] == ' ' || s[stop] == '\0')) {
    code = StoreTyped(s, stop, parsed, integral, &position, kRequestChoose, &result);
  } else {
    stop = i;
    while (stop < n && s[stop] != ' ' && s[stop] != '\0') ++stop;
    code = ParseTypedBy<kPlainRoad>(s, stop, &position, kRequestChoose, &result);
  }
  return code >= 0;
}

}  // namespace

TypedValue NumericValueOfText(std::string_view text) {
  // One result object for every way out, so that it is built in place.
  TypedValue result;
  if (!NumericValueOfTextBy<true>(text, result)) RaiseRuntimeError(error_code::kOverflow, kNumericValueOfTextLocation);
  return result;
}

TypedValue NumericValueOfTextGeneral(std::string_view text) {
  TypedValue result;
  if (!NumericValueOfTextBy<false>(text, result)) RaiseRuntimeError(error_code::kOverflow, kNumericValueOfTextLocation);
  return result;
}

bool NumericValueOfTextFits(std::string_view text, TypedValue* out) {
  TypedValue result;
  if (!NumericValueOfTextBy<true>(text, result)) return false;
  *out = result;
  return true;
}

// ---- ConvertField ------------------------------------------------------------

bool ConvertField(const char* fieldText, NumericKind kind, TypedValue* out) {
  return ConvertFieldText(fieldText, std::strlen(fieldText), kind, out);
}

bool ConvertFieldText(const char* text, size_t length, NumericKind kind, TypedValue* out) {
  size_t position = 0;
  return ParseTyped(text, length, &position, KindCode(kind), out) > 0;
}

// ---- ParseRadix ----------------------------------------------------------------

Extended ParseRadix(const char* text, size_t length) {
  if (length == 0) return 0;
  const bool hexadecimal = (text[0] | 0x20) == 'h';
  const double base = hexadecimal ? 16.0 : 8.0;
  double value = 0;
  for (size_t i = 1; i < length; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= (hexadecimal ? '9' : '7')) {
      digit = c - '0';
    } else if (hexadecimal && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = (c | 0x20) - 'a' + 10;
    } else {
      break;
    }
    // Each step is a Double operation, rounded to Double.
    const double shifted = value * base;
    value = shifted + static_cast<double>(digit);
  }
  return value;
}

// ---- Integer tests ----------------------------------------------------------------

bool IsExactInt16(Extended value) { return ExactInRange(value, -32768.0L, 32767.0L); }

bool IsExactInt32(Extended value) { return ExactInRange(value, -2147483648.0L, 2147483647.0L); }

}  // namespace dovrelt

// The plain fixed-point field: the value rounded at D places as one integer
// (RoundAtDecimalPlaces, the general engine's own rounding), split at 10^D
// with a constant divisor, the decimal places written two digits at a time,
// then the point, the integer digits (or the single "0"), the sign and the
// blanks in front. One routine per count of places, so that every division
// is by a constant.
#include "values/plain_fixed_field.hpp"

#include <bit>
#include <cstring>
#include <utility>

#include "values/exact_decimal.hpp"

namespace dovrelt {
namespace {

constexpr int kMaxPlainPlaces = 16;
constexpr uint64_t kDigitsLimit = 100'000'000'000'000'000;  // 10^17: RoundAtDecimalPlaces' limit

struct PowersOfTen {
  uint64_t values[kMaxPlainPlaces + 1];
};
constexpr PowersOfTen MakePowersOfTen() {
  PowersOfTen p{};
  uint64_t v = 1;
  for (int i = 0; i <= kMaxPlainPlaces; ++i, v *= 10) p.values[i] = v;
  return p;
}
constexpr PowersOfTen kTens = MakePowersOfTen();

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

constexpr uint64_t TenTo(int k) {
  uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// The eight digits of v < 10^8 at out[0..8), in lanes of one 64-bit word:
// two 4-digit halves in 32-bit lanes, split by 100 into four 2-digit lanes
// of 16 bits, split by 10 into eight bytes, the first digit in the lowest
// byte (the word is stored little-endian). The quotients are products and
// shifts, exact for these ranges: t / 100 = t x 10486 >> 20 for t < 10^4,
// u / 10 = u x 103 >> 10 for u < 100; no lane's product reaches the next.
inline void WriteEightDigits(char* out, uint32_t v) {
  const uint64_t halves = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
  const uint64_t pairs = ((halves - hundreds * 100) << 16) | hundreds;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
  const uint64_t digits = (((pairs - tens * 10) << 8) | tens) | 0x3030303030303030ull;
  std::memcpy(out, &digits, 8);
}

// The `kCount` digits of v < 10^kCount, leading zeros included, ending at `end`.
template <int kCount>
inline void WriteDigitsEndingAt(char* end, uint64_t v) {
  if constexpr (kCount == 8 && std::endian::native == std::endian::little) {
    WriteEightDigits(end - 8, static_cast<uint32_t>(v));
  } else if constexpr (kCount > 8) {
    WriteDigitsEndingAt<8>(end, v % 100'000'000);
    WriteDigitsEndingAt<kCount - 8>(end - 8, v / 100'000'000);
  } else {
    uint32_t w = static_cast<uint32_t>(v);
    char* p = end;
    for (int i = 0; i < kCount / 2; ++i) {
      p -= 2;
      std::memcpy(p, &kPairs.bytes[2 * (w % 100)], 2);
      w /= 100;
    }
    if constexpr (kCount % 2 == 1) *--p = static_cast<char>('0' + w);
  }
}

// The digits of w, ending at `end`; returns their number. The caller has
// made sure that `room` positions are there (count first, then write).
inline int WriteWholeEndingAt(char* end, uint64_t whole, int room) {
  int count = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000);
  if (count == 4) {
    for (uint64_t bound = 10000; whole >= bound;) {
      ++count;
      if (bound > UINT64_MAX / 10) break;
      bound *= 10;
    }
  }
  if (count > room) return -1;
  char* p = end;
  while (whole >= 100) {
    p -= 2;
    std::memcpy(p, &kPairs.bytes[2 * (whole % 100)], 2);
    whole /= 100;
  }
  if (whole >= 10) {
    p -= 2;
    std::memcpy(p, &kPairs.bytes[2 * whole], 2);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  return count;
}

// The text of a field with kPlaces decimal places, or 0 when the general
// engine must write it (the rounded integer part does not fit).
template <int kPlaces>
size_t WritePlainField(uint64_t scaled, bool negative, const PictureField& f, char* out) {
  constexpr uint64_t kUnit = TenTo(kPlaces);
  const int n = f.integerPositions;
  // The blanks in front go first, eight at once; the text then overwrites
  // what it needs (`out` has room for any field's text).
  const bool shortFill = n <= 8;
  if (shortFill) std::memcpy(out, "        ", 8);
  const int room = n - (negative ? 1 : 0);
  const uint64_t whole = scaled / kUnit;
  const size_t length = static_cast<size_t>(n + (f.decimalPoint ? 1 : 0) + kPlaces);
  char* p = out + length;
  if constexpr (kPlaces > 0) {
    WriteDigitsEndingAt<kPlaces>(p, scaled % kUnit);
    p -= kPlaces;
  }
  if (f.decimalPoint) *--p = '.';
  if (whole != 0) {
    const int count = WriteWholeEndingAt(p, whole, room);
    if (count < 0) return 0;
    p -= count;
  } else if (n > 0) {
    // Below 1 the field shows a single "0"; it counts against N with the sign.
    if (room < 1) return 0;
    *--p = '0';
  } else if (room < 0) {
    return 0;
  }
  if (negative) *--p = '-';
  if (!shortFill) {
    while (p > out) *--p = ' ';
  }
  return length;
}

using PlainWriter = size_t (*)(uint64_t, bool, const PictureField&, char*);

template <size_t... kPlaces>
constexpr auto MakeWriters(std::index_sequence<kPlaces...>) {
  struct Writers {
    PlainWriter byPlaces[sizeof...(kPlaces)];
  };
  return Writers{{&WritePlainField<static_cast<int>(kPlaces)>...}};
}
constexpr auto kWriters = MakeWriters(std::make_index_sequence<kMaxPlainPlaces + 1>());

}  // namespace

bool IsPlainFixedField(const PictureField& f) {
  return f.exponentDigits == 0 && !f.grouping && !f.currency && !f.asteriskFill && f.sign == SignMode::Floating &&
         f.integerPositions >= 0 && f.decimalPlaces >= 0 && f.decimalPlaces <= kMaxPlainPlaces;
}

// RoundAtDecimalPlaces for a normal double without its leading exponent
// (a rounded integer part that does not fit makes the writer give up, and
// an unrounded one that does not fit could only round to a longer one):
// m x 2^q x 10^D as one 128-bit product, its integer part and the half bit.
// False for what the double road does not take (2^52 or more, a result of
// 10^17 or more).
inline bool RoundDoubleAtPlaces(double magnitude, int places, uint64_t* scaled) {
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0 || biased >= 1075) return false;  // denormal, or at least 2^52
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - biased;  // value = m x 2^-shift, shift >= 1
  const unsigned __int128 product = static_cast<unsigned __int128>(m) * kTens.values[places];
  uint64_t whole = 0;
  bool up = false;
  if (shift < 128) {
    const unsigned __int128 w = product >> shift;
    if (w >= kDigitsLimit) return false;
    whole = static_cast<uint64_t>(w);
    up = ((product >> (shift - 1)) & 1) != 0;
  }
  *scaled = whole + (up ? 1 : 0);
  return true;
}

namespace {

// The short road's text of a double, or 0 when the general engine must write it.
inline size_t PlainDoubleText(double v, const PictureField& f, char* out) {
  const bool negative = v < 0;  // a zero of either sign is positive
  uint64_t scaled = 0;
  if (v == 0 || RoundDoubleAtPlaces(negative ? -v : v, f.decimalPlaces, &scaled)) {
    return kWriters.byPlaces[f.decimalPlaces](scaled, negative, f, out);
  }
  return 0;
}

}  // namespace

size_t FormatPlainFixedDouble(double v, const PictureField& f, char* out) {
  if (const size_t length = PlainDoubleText(v, f, out)) return length;
  return FormatWithPicture(v, NumericKind::Double, f, out);
}

size_t FormatAndKeepPlainFixedDouble(double v, uint64_t bits, const PictureField& f, PlainTextMemo& memo,
                                     char* out) {
  const size_t length = PlainDoubleText(v, f, out);
  if (length == 0) return FormatWithPicture(v, NumericKind::Double, f, out);
  if (length <= PlainTextMemo::kTextBytes) {
    const size_t i = memo.next;
    memo.next = static_cast<uint8_t>((i + 1) % PlainTextMemo::kEntries);
    memo.bits[i] = bits;
    // One copy of the entry's size: `out` has room past the text.
    std::memcpy(memo.texts[i], out, PlainTextMemo::kTextBytes);
    memo.length = static_cast<uint8_t>(length);
  }
  return length;
}

size_t FormatPlainFixedField(Extended value, NumericKind kind, const PictureField& f, char* out) {
  if (kind == NumericKind::Double) return FormatPlainFixedDouble(static_cast<double>(value), f, out);
  if (kind == NumericKind::Single) value = static_cast<float>(value);
  const bool negative = value < 0;  // a zero of either sign is positive
  const Extended magnitude = negative ? -value : value;
  uint64_t scaled = 0;
  if (magnitude != 0) {
    int leading;
    if (!(magnitude <= LDBL_MAX) || !RoundAtDecimalPlaces(magnitude, f.decimalPlaces, &scaled, &leading) ||
        (leading >= 0 && leading + 1 > f.integerPositions - (negative ? 1 : 0))) {
      return FormatWithPicture(value, kind, f, out);
    }
  }
  if (const size_t length = kWriters.byPlaces[f.decimalPlaces](scaled, negative, f, out)) return length;
  return FormatWithPicture(value, kind, f, out);
}

}  // namespace dovrelt

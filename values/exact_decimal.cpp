// Exact leading decimal digits of a binary value, and the rounding rule of
// number text.
// A finite positive value is m x 2^q with an integer m. Its first c digits,
// truncated, are floor(m x 2^q x 10^s) for the one s that makes the result a
// c-digit integer; s follows from the value's decade, estimated from the
// binary exponent and corrected by looking at the result. The floor is taken
// in 128-bit integers whenever the operands fit (every magnitude the program
// prints takes that road) and in a fixed-size big integer otherwise.
#include "values/exact_decimal.hpp"

#include <array>
#include <cassert>
#include <cstring>

namespace dovrelt {
namespace {

using U128 = unsigned __int128;

constexpr int kMaxPower = 38;  // 10^38 is the largest power of ten below 2^128

constexpr std::array<U128, kMaxPower + 1> MakePowersOfTen() {
  std::array<U128, kMaxPower + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= kMaxPower; ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr auto kPowersOfTen = MakePowersOfTen();

constexpr int BitLength128(U128 v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

constexpr std::array<int, kMaxPower + 1> MakePowerBits() {
  std::array<int, kMaxPower + 1> b{};
  for (int i = 0; i <= kMaxPower; ++i) b[i] = BitLength128(kPowersOfTen[i]);
  return b;
}
constexpr auto kPowerOfTenBits = MakePowerBits();

constexpr uint64_t kFiveTo27 = 7450580596923828125ull;  // the largest power of five below 2^64

constexpr std::array<uint64_t, 27> MakePowersOfFive() {
  std::array<uint64_t, 27> p{};
  p[0] = 1;
  for (int i = 1; i < 27; ++i) p[i] = p[i - 1] * 5;
  return p;
}
constexpr auto kPowersOfFive = MakePowersOfFive();

// "00" "01" ... "99": digits are written two at a time.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> p{};
  for (int i = 0; i < 100; ++i) {
    p[2 * i] = static_cast<char>('0' + i / 10);
    p[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}
constexpr auto kDigitPairs = MakeDigitPairs();

int BitLength64(uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// ---- the value as an integer times a power of two --------------------------

struct BinaryValue {
  uint64_t significand;  // odd
  int exponent;          // value = significand x 2^exponent
};

// Reads the x87 format directly: 64-bit significand with explicit integer
// bit, 15-bit biased exponent; denormals share the exponent of the smallest
// normal.
BinaryValue Decompose(Extended magnitude) {
  unsigned char bytes[10];
  std::memcpy(bytes, &magnitude, sizeof bytes);
  uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  uint16_t signAndExponent;
  std::memcpy(&signAndExponent, bytes + 8, 2);
  int biased = signAndExponent & 0x7FFF;
  int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
  int zeros = __builtin_ctzll(significand);
  return {significand >> zeros, exponent + zeros};
}

// floor(b x log10 2), possibly one too low near an integer; the caller
// corrects the decade in either direction.
int EstimateDecade(int binaryExponent) {
  return static_cast<int>((static_cast<int64_t>(binaryExponent) * 1292913986) >> 32);
}

// ---- big natural numbers in a fixed buffer ---------------------------------

// Large enough for the widest case of the x87 range: a 64-bit significand
// shifted to 2^16384, or 5^4970 times a significand.
class BigNatural {
 public:
  static constexpr int kLimbs = 264;

  explicit BigNatural(uint64_t v) : size_(v != 0 ? 1 : 0) { limbs_[0] = v; }
  BigNatural(const BigNatural&) = delete;
  BigNatural& operator=(const BigNatural&) = delete;

  void MultiplySmall(uint64_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      U128 p = static_cast<U128>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
    if (carry != 0) Append(carry);
  }

  void MultiplyPowerOfFive(int e) {
    for (; e >= 27; e -= 27) MultiplySmall(kFiveTo27);
    if (e > 0) MultiplySmall(kPowersOfFive[e]);
  }

  void ShiftLeft(int bits) {
    if (size_ == 0 || bits == 0) return;
    int words = bits / 64;
    int rest = bits % 64;
    assert(size_ + words + 1 <= kLimbs);
    if (rest != 0) {
      uint64_t top = limbs_[size_ - 1] >> (64 - rest);
      for (int i = size_ - 1; i > 0; --i) limbs_[i] = (limbs_[i] << rest) | (limbs_[i - 1] >> (64 - rest));
      limbs_[0] <<= rest;
      if (top != 0) limbs_[size_++] = top;
    }
    if (words != 0) {
      std::memmove(limbs_ + words, limbs_, sizeof(uint64_t) * size_);
      std::memset(limbs_, 0, sizeof(uint64_t) * words);
      size_ += words;
    }
  }

  void ShiftRight(int bits) {
    int words = bits / 64;
    int rest = bits % 64;
    if (words >= size_) {
      size_ = 0;
      return;
    }
    if (words != 0) {
      std::memmove(limbs_, limbs_ + words, sizeof(uint64_t) * (size_ - words));
      size_ -= words;
    }
    if (rest != 0) {
      for (int i = 0; i + 1 < size_; ++i) limbs_[i] = (limbs_[i] >> rest) | (limbs_[i + 1] << (64 - rest));
      limbs_[size_ - 1] >>= rest;
    }
    Trim();
  }

  int BitLength() const { return size_ == 0 ? 0 : (size_ - 1) * 64 + BitLength64(limbs_[size_ - 1]); }

  U128 Low128() const {
    assert(size_ <= 2);
    U128 v = 0;
    if (size_ > 1) v = static_cast<U128>(limbs_[1]) << 64;
    if (size_ > 0) v |= limbs_[0];
    return v;
  }

  int Compare(const BigNatural& other) const {
    if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
    for (int i = size_ - 1; i >= 0; --i) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // this -= other, with this >= other.
  void Subtract(const BigNatural& other) {
    uint64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      uint64_t b = i < other.size_ ? other.limbs_[i] : 0;
      uint64_t d = limbs_[i] - b;
      uint64_t nextBorrow = (limbs_[i] < b) || (d < borrow);
      limbs_[i] = d - borrow;
      borrow = nextBorrow;
    }
    Trim();
  }

 private:
  void Append(uint64_t limb) {
    assert(size_ < kLimbs);
    limbs_[size_++] = limb;
  }
  void Trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  int size_;
  uint64_t limbs_[kLimbs];
};

// floor(dividend / divisor) when the quotient is known to stay below 2^128;
// both operands are used up.
U128 DivideToSmallQuotient(BigNatural& dividend, BigNatural& divisor) {
  int shift = dividend.BitLength() - divisor.BitLength();
  if (shift < 0) return 0;
  assert(shift < 128);
  divisor.ShiftLeft(shift);
  U128 quotient = 0;
  for (int i = shift; i >= 0; --i) {
    if (dividend.Compare(divisor) >= 0) {
      dividend.Subtract(divisor);
      quotient |= static_cast<U128>(1) << i;
    }
    divisor.ShiftRight(1);
  }
  return quotient;
}

// ---- floor(m x 2^q x 10^s) ---------------------------------------------------

U128 MultiplyWide(uint64_t a, U128 b) {
  U128 low = static_cast<U128>(a) * static_cast<uint64_t>(b);
  U128 high = static_cast<U128>(a) * static_cast<uint64_t>(b >> 64);
  return low + (high << 64);
}

// The result is known to be below 10^21 (the caller's digit count plus the
// estimate's slack).
U128 ScaledFloor(const BinaryValue& v, int significandBits, int s) {
  const uint64_t m = v.significand;
  const int q = v.exponent;
  if (s >= 0) {
    if (s <= kMaxPower && significandBits + kPowerOfTenBits[s] <= 128 && q < 64) {
      U128 product = s <= 19 ? static_cast<U128>(m) * static_cast<uint64_t>(kPowersOfTen[s])
                             : MultiplyWide(m, kPowersOfTen[s]);
      if (q >= 0) return product << q;
      return -q >= 128 ? 0 : product >> -q;
    }
    // m x 5^s x 2^(q + s)
    BigNatural n(m);
    n.MultiplyPowerOfFive(s);
    if (q + s >= 0) {
      n.ShiftLeft(q + s);
    } else {
      n.ShiftRight(-(q + s));
    }
    return n.Low128();
  }
  const int t = -s;
  if (t <= kMaxPower) {
    if (q < 0) {
      // floor(floor(m / 2^-q) / 10^t)
      uint64_t whole = -q >= 64 ? 0 : m >> -q;
      return t <= 19 ? whole / static_cast<uint64_t>(kPowersOfTen[t]) : 0;
    }
    if (significandBits + q <= 128) {
      U128 whole = static_cast<U128>(m) << q;
      if ((whole >> 64) == 0 && t <= 19) return static_cast<uint64_t>(whole) / static_cast<uint64_t>(kPowersOfTen[t]);
      return whole / kPowersOfTen[t];
    }
  }
  // m x 2^(q - t) / 5^t
  BigNatural dividend(m);
  if (q - t >= 0) {
    dividend.ShiftLeft(q - t);
  } else {
    dividend.ShiftRight(t - q);
  }
  BigNatural divisor(1);
  divisor.MultiplyPowerOfFive(t);
  return DivideToSmallQuotient(dividend, divisor);
}

}  // namespace

uint64_t PowerOfTen(int k) {
  assert(k >= 0 && k <= 19);
  return static_cast<uint64_t>(kPowersOfTen[k]);
}

TruncatedDigits TruncateToDigits(Extended magnitude, int count) {
  assert(count >= 1 && count <= kMaxKeptDigits);
  const BinaryValue v = Decompose(magnitude);
  const int bits = BitLength64(v.significand);
  int decade = EstimateDecade(v.exponent + bits - 1);
  const int produced = count + 1;
  U128 x;
  for (;;) {
    x = ScaledFloor(v, bits, produced - 1 - decade);
    if (x < kPowersOfTen[produced - 1]) {
      --decade;  // the estimate was a decade too high
      continue;
    }
    // A decade too low: one more digit than asked for; dropping it is exact,
    // as floor(floor(y) / 10) = floor(y / 10).
    while (x >= kPowersOfTen[produced]) {
      x = (x >> 64) == 0 ? static_cast<uint64_t>(x) / 10 : x / 10;
      ++decade;
    }
    break;
  }
  const uint64_t digits = static_cast<uint64_t>(x);
  TruncatedDigits r;
  r.leading = digits / 10;
  r.next = static_cast<uint8_t>(digits % 10);
  r.count = static_cast<uint8_t>(count);
  r.exponent = decade;
  return r;
}

TruncatedDigits ShortenDigits(const TruncatedDigits& digits, int count) {
  assert(count >= 0);
  if (count >= digits.count) return digits;
  const uint64_t kept = digits.leading / PowerOfTen(digits.count - count - 1);
  TruncatedDigits r = digits;
  r.leading = kept / 10;
  r.next = static_cast<uint8_t>(kept % 10);
  r.count = static_cast<uint8_t>(count);
  return r;
}

DecimalDigits RoundDigits(const TruncatedDigits& truncated) {
  uint64_t v = truncated.leading;
  int count = truncated.count;
  int exponent = truncated.exponent;
  if (truncated.next >= 5) {
    ++v;
    if (v == PowerOfTen(count)) {  // carry out of the first digit
      v = 1;
      count = 1;
      ++exponent;
    }
  }
  DecimalDigits r;
  r.exponent = exponent;
  if (v == 0) return r;
  while (v % 10 == 0) {
    v /= 10;
    --count;
  }
  int i = count;
  for (; i >= 2; i -= 2) {
    const uint64_t pair = v % 100;
    v /= 100;
    r.digits[i - 2] = kDigitPairs[2 * pair];
    r.digits[i - 1] = kDigitPairs[2 * pair + 1];
  }
  if (i == 1) r.digits[0] = static_cast<char>('0' + v);
  r.count = static_cast<uint8_t>(count);
  return r;
}

bool RoundAtDecimalPlaces(Extended magnitude, int places, uint64_t* scaled, int* leadingExponent) {
  constexpr int kMaxPlaces = 19;
  constexpr int kMaxDigits = 17;
  if (places < 0 || places > kMaxPlaces) return false;
  const BinaryValue b = Decompose(magnitude);
  if (b.exponent >= 64) return false;
  // magnitude x 10^places = m x 10^places x 2^q: its integer part and
  // whether the rest is at least one half (the next digit is 5 or more).
  const U128 product = static_cast<U128>(b.significand) * kPowersOfTen[places];
  U128 whole = 0;
  bool up = false;
  if (b.exponent >= 0) {
    if ((product >> (127 - b.exponent)) != 0) return false;
    whole = product << b.exponent;
  } else if (const int s = -b.exponent; s < 128) {
    whole = product >> s;
    up = ((product >> (s - 1)) & 1) != 0;
  }
  if (whole >= kPowersOfTen[kMaxDigits]) return false;
  const uint64_t truncated = static_cast<uint64_t>(whole);
  // The integer part has e + 1 digits when the value is 1 or more.
  const uint64_t unit = PowerOfTen(places);
  int leading = -1;
  if (truncated >= unit) {
    int digits = (BitLength64(truncated) * 1233) >> 12;  // floor(bits x log10 2), at most one too low
    if (truncated >= PowerOfTen(digits)) ++digits;
    leading = digits - 1 - places;
  }
  *leadingExponent = leading;
  *scaled = truncated + (up ? 1 : 0);
  return true;
}

int WriteDecimalDigitsRight(uint64_t value, char* buffer) {
  char* p = buffer + kDecimalDigitsRoom;
  auto pair = [&p](uint32_t two) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * two], 2);
  };
  // Eight digits at a time in 32 bits; the 64-bit division at most twice.
  while (value >= 100000000) {
    uint32_t eight = static_cast<uint32_t>(value % 100000000);
    value /= 100000000;
    for (int i = 0; i < 4; ++i) {
      pair(eight % 100);
      eight /= 100;
    }
  }
  uint32_t rest = static_cast<uint32_t>(value);
  while (rest >= 100) {
    pair(rest % 100);
    rest /= 100;
  }
  if (rest >= 10) {
    pair(rest);
  } else {
    *--p = static_cast<char>('0' + rest);
  }
  return static_cast<int>(buffer + kDecimalDigitsRoom - p);
}

DecimalDigits RoundToSignificantDigits(Extended magnitude, int count) {
  return RoundDigits(TruncateToDigits(magnitude, count));
}

}  // namespace dovrelt

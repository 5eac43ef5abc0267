// The decimal scaling constants, recomputed here with exact integer
// arithmetic: nearest extended value of each power of ten, ties to even, then
// the fixed offset in units of the last significand bit.
#include "io/decimal_power_table.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace dovrelt {
namespace {

// Just enough of an unsigned big integer: base 2^32 words, lowest first.
class BigUint {
 public:
  explicit BigUint(uint32_t v) : words_{v} {}

  void MultiplySmall(uint32_t m) {
    uint64_t carry = 0;
    for (uint32_t& w : words_) {
      const uint64_t t = uint64_t{w} * m + carry;
      w = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) words_.push_back(static_cast<uint32_t>(carry));
  }

  void Double() { MultiplySmall(2); }

  int BitLength() const {
    for (size_t i = words_.size(); i-- > 0;) {
      if (words_[i]) return static_cast<int>(i * 32) + 32 - __builtin_clz(words_[i]);
    }
    return 0;
  }

  bool Bit(int i) const {
    const size_t w = static_cast<size_t>(i) / 32;
    return w < words_.size() && ((words_[w] >> (i % 32)) & 1);
  }

  // Bits [from, from + 64) as an integer.
  uint64_t Bits64(int from) const {
    uint64_t r = 0;
    for (int i = 63; i >= 0; --i) r = (r << 1) | (Bit(from + i) ? 1 : 0);
    return r;
  }

  bool AnyBitBelow(int n) const {
    for (int i = 0; i < n; ++i) {
      if (Bit(i)) return true;
    }
    return false;
  }

  int Compare(const BigUint& o) const {
    const size_t n = std::max(words_.size(), o.words_.size());
    for (size_t i = n; i-- > 0;) {
      const uint32_t a = i < words_.size() ? words_[i] : 0;
      const uint32_t b = i < o.words_.size() ? o.words_[i] : 0;
      if (a != b) return a < b ? -1 : 1;
    }
    return 0;
  }

  // *this -= o, with *this >= o.
  void Subtract(const BigUint& o) {
    int64_t borrow = 0;
    for (size_t i = 0; i < words_.size(); ++i) {
      int64_t t = int64_t{words_[i]} - (i < o.words_.size() ? o.words_[i] : 0) - borrow;
      borrow = t < 0;
      words_[i] = static_cast<uint32_t>(t + (borrow << 32));
    }
  }

 private:
  std::vector<uint32_t> words_;
};

BigUint PowerOfTen(int k) {
  BigUint n(1);
  for (int i = 0; i < k; ++i) n.MultiplySmall(10);
  return n;
}

ExtendedBits Make(int unbiasedExponent, uint64_t significand) {
  return ExtendedBits{static_cast<uint16_t>(16383 + unbiasedExponent), significand};
}

// Nearest extended value to 10^k, k > 0.
ExtendedBits NearestToPowerOfTen(int k) {
  const BigUint n = PowerOfTen(k);
  const int length = n.BitLength();
  if (length <= 64) return Make(length - 1, n.Bits64(0) << (64 - length));
  const int dropped = length - 64;
  uint64_t q = n.Bits64(dropped);
  const bool half = n.Bit(dropped - 1);
  const bool sticky = n.AnyBitBelow(dropped - 1);
  if (half && (sticky || (q & 1))) ++q;  // no power of ten here rounds up to 2^64
  return Make(length - 1, q);
}

// Nearest extended value to 10^-k, k > 0: 64 quotient bits of
// 2^(L + 63) / 10^k by restoring division, where 2^(L-1) < 10^k < 2^L.
ExtendedBits NearestToPowerOfTenInverse(int k) {
  const BigUint d = PowerOfTen(k);
  const int length = d.BitLength();
  BigUint r(1);
  for (int i = 0; i < length - 1; ++i) r.Double();
  uint64_t q = 0;
  for (int i = 0; i < 64; ++i) {
    r.Double();
    q <<= 1;
    if (r.Compare(d) >= 0) {
      r.Subtract(d);
      q |= 1;
    }
  }
  r.Double();
  const int c = r.Compare(d);
  if (c > 0 || (c == 0 && (q & 1))) ++q;
  return Make(-length, q);
}

ExtendedBits BitsOf(Extended v) {
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, &v, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return ExtendedBits{signExponent, significand};
}

struct Row {
  int power;
  int64_t offsetUp;
  int64_t offsetDown;
};

constexpr Row kOffsets[kPowerTableSize] = {
    {256, -2, 144}, {128, -1, 83}, {64, 0, 32}, {32, 0, 20}, {16, 0, 11},
    {8, 0, 4},      {4, 0, 2},     {2, 0, 1},   {1, 0, 0},
};

TEST(DecimalPowerTable, EachEntryIsTheNearestExtendedMovedByItsOffset) {
  for (size_t i = 0; i < kPowerTableSize; ++i) {
    const Row& row = kOffsets[i];
    SCOPED_TRACE(row.power);
    const ExtendedBits up = NearestToPowerOfTen(row.power);
    const ExtendedBits down = NearestToPowerOfTenInverse(row.power);

    const ExtendedBits gotUp = BitsOf(kPowersOfTenUp[i]);
    EXPECT_EQ(up.signExponent, gotUp.signExponent);
    EXPECT_EQ(up.significand + static_cast<uint64_t>(row.offsetUp), gotUp.significand);

    const ExtendedBits gotDown = BitsOf(kPowersOfTenDown[i]);
    EXPECT_EQ(down.signExponent, gotDown.signExponent);
    EXPECT_EQ(down.significand + static_cast<uint64_t>(row.offsetDown), gotDown.significand);
  }
}

// The reference itself, on values that the compiler's own correctly rounded
// literals give: if these fail, the check above proves nothing.
TEST(DecimalPowerTable, ReferenceAgreesWithCorrectlyRoundedLiterals) {
  const ExtendedBits tenth = NearestToPowerOfTenInverse(1);
  EXPECT_EQ(BitsOf(0.1L).signExponent, tenth.signExponent);
  EXPECT_EQ(BitsOf(0.1L).significand, tenth.significand);
  const ExtendedBits e32 = NearestToPowerOfTen(32);
  EXPECT_EQ(BitsOf(1e32L).significand, e32.significand);
  const ExtendedBits em256 = NearestToPowerOfTenInverse(256);
  EXPECT_EQ(BitsOf(1e-256L).signExponent, em256.signExponent);
  EXPECT_EQ(BitsOf(1e-256L).significand, em256.significand);
  const ExtendedBits e256 = NearestToPowerOfTen(256);
  EXPECT_EQ(BitsOf(1e256L).significand, e256.significand);
}

}  // namespace
}  // namespace dovrelt

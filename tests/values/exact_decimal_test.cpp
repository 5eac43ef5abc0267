// The exact digit engine against glibc's printf, which prints the exact
// decimal expansion of a binary value when asked for enough digits: random
// bit patterns of every kind, truncation to every digit count, and the
// rounding rule applied to the reference digits by plain string arithmetic.
#include "values/exact_decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace dovrelt {
namespace {

struct Expansion {
  std::string digits;  // significant digits as printed, the first non-zero
  int exponent = 0;
};

// `precision` digits after the first are enough to make printf's output the
// exact expansion (no rounding) for the kind being tested.
Expansion ExactExpansion(long double magnitude, int precision) {
  std::vector<char> text(static_cast<size_t>(precision) + 32);
  std::snprintf(text.data(), text.size(), "%.*Le", precision, magnitude);
  Expansion e;
  const char* p = text.data();
  for (; *p != 'e'; ++p) {
    if (*p != '.') e.digits += *p;
  }
  e.exponent = std::atoi(p + 1);
  return e;
}

// The rounding rule on a digit string: keep `count`, let the next decide.
Expansion RoundedReference(const Expansion& exact, int count) {
  Expansion r{exact.digits.substr(0, count), exact.exponent};
  if (exact.digits[count] >= '5') {
    int i = count - 1;
    for (; i >= 0 && r.digits[i] == '9'; --i) r.digits[i] = '0';
    if (i < 0) {
      r.digits.assign(1, '1');
      r.exponent += 1;
    } else {
      r.digits[i] += 1;
    }
  }
  while (!r.digits.empty() && r.digits.back() == '0') r.digits.pop_back();
  return r;
}

::testing::AssertionResult MatchesExpansion(long double magnitude, int precision) {
  const Expansion exact = ExactExpansion(magnitude, precision);
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.21Lg", magnitude);
  const TruncatedDigits longest = TruncateToDigits(magnitude, kMaxKeptDigits);
  for (int count = 0; count <= kMaxKeptDigits; ++count) {
    const std::string leading = exact.digits.substr(0, count);
    const int next = exact.digits[count] - '0';
    const TruncatedDigits direct = count > 0 ? TruncateToDigits(magnitude, count) : ShortenDigits(longest, 0);
    const TruncatedDigits shortened = ShortenDigits(longest, count);
    for (const TruncatedDigits& t : {direct, shortened}) {
      const std::string got = t.count == 0 ? "" : std::to_string(t.leading);
      if (got != leading || t.next != next || t.exponent != exact.exponent || t.count != count) {
        return ::testing::AssertionFailure() << shown << " to " << count << " digits: got " << got << "|"
                                             << int(t.next) << "e" << t.exponent << ", expected " << leading << "|"
                                             << next << "e" << exact.exponent;
      }
    }
    const Expansion expected = RoundedReference(exact, count);
    const DecimalDigits r = RoundDigits(direct);
    const std::string got(r.digits, r.count);
    if (got != expected.digits || (r.count > 0 && r.exponent != expected.exponent)) {
      return ::testing::AssertionFailure() << shown << " rounded to " << count << " digits: got " << got << "e"
                                           << r.exponent << ", expected " << expected.digits << "e"
                                           << expected.exponent;
    }
  }
  return ::testing::AssertionSuccess();
}

// Checks every sample and stops after a few failures.
template <class Next>
void CheckSamples(int samples, int precision, Next next) {
  int failures = 0;
  for (int i = 0; i < samples && failures < 5; ++i) {
    const long double v = next();
    if (!std::isfinite(v) || v == 0) continue;
    ::testing::AssertionResult r = MatchesExpansion(std::fabs(v), precision);
    if (!r) {
      ADD_FAILURE() << r.message();
      ++failures;
    }
  }
}

template <class T, class Bits>
T FromBits(Bits bits) {
  T v;
  static_assert(sizeof v == sizeof bits);
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST(ExactDecimal, DoubleBitPatterns) {
  std::mt19937_64 random(20240611);
  CheckSamples(20000, 800, [&] { return FromBits<double>(random()); });
}

TEST(ExactDecimal, DoublesOfThePrintedMagnitudes) {
  // Coordinates, gradients, elevations, steps: full significands near 1.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> exponent(-40, 40);
  CheckSamples(40000, 800, [&] {
    const uint64_t bits = (random() & 0x000FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 + exponent(random)) << 52);
    return FromBits<double>(bits);
  });
}

TEST(ExactDecimal, SingleBitPatterns) {
  std::mt19937 random(99);
  CheckSamples(40000, 160, [&] { return FromBits<float>(static_cast<uint32_t>(random())); });
}

TEST(ExactDecimal, EverySixteenBitInteger) {
  int v = -32768;
  CheckSamples(65536, 24, [&] { return static_cast<long double>(v++); });
}

TEST(ExactDecimal, ThirtyTwoBitIntegers) {
  std::mt19937 random(5);
  CheckSamples(40000, 24, [&] { return static_cast<long double>(static_cast<int32_t>(random())); });
}

TEST(ExactDecimal, ExtendedBitPatternsAcrossTheWholeRange) {
  // The big-integer road at its widest: x87 values up to 1e4932 and
  // denormals down to 1e-4951.
  std::mt19937_64 random(3);
  CheckSamples(120, 11700, [&] {
    uint64_t significand = random();
    uint16_t exponent = static_cast<uint16_t>(random() % 0x7FFF);
    if (exponent != 0) {
      significand |= 1ull << 63;
    } else {
      significand &= ~(1ull << 63);
    }
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &exponent, 2);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  });
}

TEST(ExactDecimal, CarriesAndDecadeEdges) {
  // Powers of ten and their neighbours put the decade estimate on its edge;
  // runs of nines carry out of the first digit.
  std::vector<long double> values;
  for (int k = -320; k <= 308; ++k) {
    const double p = std::pow(10.0, k);
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0));
    values.push_back(std::nextafter(p, INFINITY));
  }
  for (int k = 1; k <= 17; ++k) values.push_back(std::pow(10.0L, k) - 1);
  size_t i = 0;
  CheckSamples(static_cast<int>(values.size()), 800, [&] { return values[i++]; });
}

// The fixed-places road against the general one, on the magnitudes fixed
// fields print, on integers, on halves that sit exactly on the rounding
// point, and on values around the edges of the road (2^64, 17 kept digits).
TEST(RoundAtDecimalPlaces, AgreesWithTheGeneralRoad) {
  std::mt19937_64 random(1600);
  std::uniform_int_distribution<int> exponent(-60, 70);
  std::uniform_int_distribution<int> places(0, 19);
  std::vector<long double> values = {0.5L, 1, 2, 3, 10, 99.5L, 0.05L, 0.25L, 1e-20L, 18446744073709551615.0L,
                                     18446744073709551616.0L, 99999999999999999.0L, 9999999999999999.5L};
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = (random() & 0x000FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 + exponent(random)) << 52);
    values.push_back(FromBits<double>(bits));
  }
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<long double>(random() >> (random() % 64)) / 1024);
  int taken = 0, failures = 0;
  for (const long double v : values) {
    if (v == 0) continue;
    for (int p = 0; p <= 19 && failures < 5; p += 1 + (taken % 3)) {
      uint64_t scaled;
      int leading = 99;
      if (!RoundAtDecimalPlaces(v, p, &scaled, &leading)) continue;
      // The scaled integer read as digits of a value with p decimal places.
      TruncatedDigits asDigits;
      asDigits.leading = scaled;
      asDigits.count = static_cast<uint8_t>(scaled == 0 ? 0 : std::to_string(scaled).size());
      asDigits.exponent = asDigits.count - 1 - p;
      const DecimalDigits fast = RoundDigits(asDigits);
      ++taken;
      const TruncatedDigits t = TruncateToDigits(v, 17);
      const int keep = t.exponent + 1 + p;
      ASSERT_LE(keep, 17) << "the road took a value it must leave";
      DecimalDigits general;
      if (keep >= 0) general = RoundDigits(ShortenDigits(t, keep));
      const std::string got(fast.digits, fast.count), expected(general.digits, general.count);
      const int expectedLeading = t.exponent >= 0 ? t.exponent : -1;
      if (got != expected || (general.count > 0 && fast.exponent != general.exponent) || leading != expectedLeading) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%.21Lg", v);
        ADD_FAILURE() << shown << " at " << p << " places: got " << got << "e" << fast.exponent << " (first digit e"
                      << leading << "), expected " << expected << "e" << general.exponent << " (e" << expectedLeading
                      << ")";
        ++failures;
      }
    }
  }
  EXPECT_GT(taken, 500000);  // the road is taken for the usual magnitudes
  uint64_t d;
  int e;
  EXPECT_TRUE(RoundAtDecimalPlaces(139.123456789123L, 9, &d, &e));
  EXPECT_EQ(139123456789u, d);
  EXPECT_EQ(2, e);
  EXPECT_FALSE(RoundAtDecimalPlaces(18446744073709551616.0L, 0, &d, &e));  // 2^64
  EXPECT_FALSE(RoundAtDecimalPlaces(123456789.0L, 9, &d, &e));             // 18 digits kept
  EXPECT_FALSE(RoundAtDecimalPlaces(0.5L, 20, &d, &e));
}

// The digits as text: they end at the end of the buffer.
std::string DigitsOf(uint64_t value) {
  char buffer[kDecimalDigitsRoom];
  const int length = WriteDecimalDigitsRight(value, buffer);
  return std::string(buffer + kDecimalDigitsRoom - length, static_cast<size_t>(length));
}

TEST(WriteDecimalDigitsRight, EveryLength) {
  uint64_t v = 0;
  for (int length = 1; length <= 20; ++length) {
    const uint64_t values[] = {length == 1 ? 0 : PowerOfTen(length - 1), v * 10 + 9};
    for (const uint64_t x : values) {
      EXPECT_EQ(std::to_string(x), DigitsOf(x));
    }
    v = v * 10 + 9;
  }
  EXPECT_EQ("18446744073709551615", DigitsOf(UINT64_MAX));
}

}  // namespace
}  // namespace dovrelt

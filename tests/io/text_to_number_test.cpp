// Text-to-number conversion: scanning, kind choice, fields, '&' digits.
#include "io/text_to_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

constexpr auto kI16 = NumericKind::Int16;
constexpr auto kI32 = NumericKind::Int32;
constexpr auto kSgl = NumericKind::Single;
constexpr auto kDbl = NumericKind::Double;

uint64_t SignificandOf(Extended v) {
  uint64_t s;
  std::memcpy(&s, &v, 8);
  return s;
}

uint16_t SignExponentOf(Extended v) {
  uint16_t se;
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  return se;
}

ParsedDecimal Decimal(const std::string& text, bool expectNumber = true) {
  ParsedDecimal d{};
  EXPECT_EQ(expectNumber, ParseDecimal(text.data(), text.size(), 0, &d)) << text;
  return d;
}

// ---- ParseDecimal ------------------------------------------------------------

struct ScanCase {
  const char* text;
  double value;
  uint8_t hint;
  size_t end;
};

TEST(ParseDecimal, ScansSignDigitsPointAndExponentWithBlanksBetween) {
  const ScanCase cases[] = {
      {"123", 123, kHintShort, 3},
      {"1 2", 12, kHintShort, 3},
      {"  -  1 . 5 ", -1.5, kHintShort, 11},
      {"+5", 5, kHintShort, 2},
      {"0000000000001", 1, kHintShort, 13},
      {"1234567", 1234567, kHintShort, 7},
      {"12345678", 12345678, kHintLong, 8},
      {"1.50000000", 1.5, kHintLong, 10},          // zeros after a digit are held
      {"0.0000001", 1e-7, kHintShort, 9},           // leading fraction zeros are not held
      {".", 0, kHintShort, 1},
      {"-0", 0, kHintShort, 2},
      {"12abc", 12, kHintShort, 2},
      {"1.2.3", 1.2, kHintShort, 3},
      {"1 E5", 1, kHintShort, 2},                   // the blank ends the number
      {"1E5", 100000, kHintExponentE, 3},
      {"1e 5 ", 100000, kHintExponentE, 5},
      {"1.5d+1", 15, kHintExponentD, 6},
      {"2D 0 1", 2e1, kHintExponentD, 6},           // exponent digits may hold blanks too
      {"1E", 1, kHintExponentE, 2},
      {"1E-", 1, kHintExponentE, 3},
      {"-.E5", 0, kHintExponentE, 4},
      {"0E999", 0, kHintExponentE, 5},              // zero never fails its exponent
      {"0E99999999999999999999999", 0, kHintExponentE, 25},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedDecimal d = Decimal(c.text);
    // Scaled values are pinned bit for bit below; here the Double they round to.
    EXPECT_EQ(static_cast<double>(c.value), static_cast<double>(d.value));
    EXPECT_EQ(std::signbit(c.value), std::signbit(d.value));  // "-0" is plain zero
    EXPECT_EQ(c.hint, d.hint);
    EXPECT_EQ(c.end, d.end);
  }
}

TEST(ParseDecimal, StartsAtThePositionGiven) {
  const std::string text = "ab 42,7";
  ParsedDecimal d{};
  ASSERT_TRUE(ParseDecimal(text.data(), text.size(), 2, &d));
  EXPECT_EQ(42, d.value);
  EXPECT_EQ(5u, d.end);
  ASSERT_TRUE(ParseDecimal(text.data(), text.size(), 6, &d));
  EXPECT_EQ(7, d.value);
  EXPECT_FALSE(ParseDecimal(text.data(), text.size(), 7, &d));
  EXPECT_EQ(0, d.hint);
}

TEST(ParseDecimal, ReportsNoNumberWithHintZeroAndExponentOutOfRangeWithItsHint) {
  struct Case {
    std::string text;
    uint8_t hint;  // 0: no number
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+ x", 0},
      {"E5", 0},
      {"x1", 0},
      {"1E512", kHintExponentE},
      {"1E-512", kHintExponentE},
      {"0.1E-511", kHintExponentE},  // -1 - 511
      {"1D600", kHintExponentD},
      {"1E-99999999999999999999", kHintExponentE},
      {"1" + std::string(539, '0'), kHintLong},  // 28 digits held, 512 counted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedDecimal d = Decimal(c.text, false);
    EXPECT_EQ(c.hint, d.hint);
    if (c.hint == 0) {
      EXPECT_EQ(0u, d.end);
    }
  }
  // Just inside the limits.
  EXPECT_GT(Decimal("1E511").value, 0x1p1697L);
  EXPECT_GT(Decimal("1E-511").value, 0);
  EXPECT_GT(Decimal("0.1E-510").value, 0);
  EXPECT_GT(Decimal("1" + std::string(538, '0')).value, 0x1p1697L);
}

TEST(ParseDecimal, KeepsTwentyEightDigitsAndCountsTheRest) {
  auto same = [](const std::string& a, const std::string& b) {
    SCOPED_TRACE(a + " vs " + b);
    const ParsedDecimal x = Decimal(a);
    const ParsedDecimal y = Decimal(b);
    EXPECT_EQ(SignificandOf(y.value), SignificandOf(x.value));
    EXPECT_EQ(SignExponentOf(y.value), SignExponentOf(x.value));
  };
  // A 30-digit integer: digits 29 and 30 only count for the magnitude.
  same("123456789012345678901234567890", "1234567890123456789012345678E2");
  same("123456789012345678901234567899", "1234567890123456789012345678E2");
  same("1.2345678901234567890123456789", "1.234567890123456789012345678");
  same("12345678901234567890.123456789012", "12345678901234567890.12345678");
  same("0.000012345678901234567890123456789", "0.00001234567890123456789012345678");
  const Extended v = Decimal("123456789012345678901234567890").value;
  EXPECT_NEAR(1.0, static_cast<double>(v / 1.2345678901234567890123456789e29L), 1e-17);

  // Digits beyond the 28th still move the exponent: 601 integer digits
  // against an exponent of -590 leave 10^10.
  const ParsedDecimal big = Decimal("1" + std::string(600, '0') + "E-590");
  EXPECT_NEAR(1.0, static_cast<double>(big.value / 1e10L), 1e-17);
}

// Bit patterns produced by tools/derive_power_table.py --scale, an exact
// rational model of the scan: the accumulator cut (not rounded) to 64 bits,
// then one product per exponent bit from 256 down to 1, each rounded to
// extended. They pin the order of the products, the moved table entries and
// the 64-bit precision of every product.
TEST(ParseDecimal, ScaledValuesAreBitExact) {
  struct Case {
    const char* digits;
    int exponent;
    uint16_t signExponent;
    uint64_t significand;
  };
  const Case cases[] = {
      {"1", -256, 0x3CAC, 0xC0314325637A19CA},
      {"17976931348623157", 292, 0x43FE, 0xFFFFFFFFFFFFF7A9},
      {"49406564584124654", -340, 0x3BCD, 0x8000000000000032},
      {"1234567890123456789012345678", -298, 0x3C7B, 0x8592DFC88E29C4A9},
      {"22250738585072014", -324, 0x3C01, 0x80000000000000BF},
      {"1", 511, 0x46A0, 0xB5AE1A2551A54169},
      {"1", -511, 0x395D, 0xB45C69BF91ECC7B1},
      {"7", -45, 0x3F6C, 0x9FDA0BBC83EB0FCB},
      {"314159265", -8, 0x4000, 0xC90FDA9E46A78443},
      {"1", -1, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
      {"36893488147419103231", 0, 0x403F, 0xFFFFFFFFFFFFFFFF},  // 2^65 - 1 cut to 2^65 - 2
      {"1", 300, 0x43E3, 0xBF21E44003ACDD2B},
      {"999999999999999999", -19, 0x3FFB, 0xCCCCCCCCCCCCCCC9},
      {"123456789", -200, 0x3D81, 0xB43E9BE018E3BB46},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.digits) + "E" + std::to_string(c.exponent);
    SCOPED_TRACE(text);
    const ParsedDecimal d = Decimal(text);
    EXPECT_EQ(c.signExponent, SignExponentOf(d.value));
    EXPECT_EQ(c.significand, SignificandOf(d.value));
    // The sign does not change the magnitude.
    const ParsedDecimal n = Decimal("-" + text);
    EXPECT_EQ(-d.value, n.value);
  }
}

// ---- ParseTyped ----------------------------------------------------------------

struct TypedCase {
  const char* text;
  int request;
  int code;
  Extended value;  // as stored in the kind
  size_t end;
};

void CheckTyped(const TypedCase& c) {
  SCOPED_TRACE(std::string("'") + c.text + "' request " + std::to_string(c.request));
  const size_t length = std::strlen(c.text);
  size_t position = 0;
  TypedValue out{NumericKind::Int32, 77};
  const int code = ParseTyped(c.text, length, &position, c.request, &out);
  ASSERT_EQ(c.code, code);
  if (code < 0) {
    EXPECT_EQ(0u, position);
    EXPECT_EQ(NumericKind::Int32, out.kind);
    EXPECT_EQ(77, out.value);
    return;
  }
  const NumericKind kind = code == 1 ? kI16 : code == 2 ? kI32 : code == 4 ? kSgl : kDbl;
  EXPECT_EQ(kind, out.kind);
  EXPECT_EQ(c.value, out.value);
  EXPECT_EQ(c.end, position);
}

TEST(ParseTyped, ChoosesTheKindFromHintValueAndTypeMark) {
  const TypedCase cases[] = {
      {"123", 0, 1, 123, 3},
      {"-32768", 0, 1, -32768, 6},
      {"32768", 0, 2, 32768, 5},
      {"40000", 0, 2, 40000, 5},
      {"-2147483648", 0, 2, -2147483648.0L, 11},
      {"2147483648", 0, 8, 2147483648.0L, 10},
      {"1.0", 0, 1, 1, 3},                // integral value, whatever was written
      {"1.5", 0, 4, 1.5f, 3},
      {"0.1", 0, 4, 0.1f, 3},             // the Single nearest 0.1, not the Double
      {"123456.5", 0, 4, 123456.5f, 8},
      {"1234567.5", 0, 8, 1234567.5, 9},  // eight digits
      {"3.14159265", 0, 8, 3.14159265, 10},
      {"1E5", 0, 4, 100000, 3},           // a letter decides before the value
      {"1.5E0", 0, 4, 1.5f, 5},
      {"1.5D0", 0, 8, 1.5, 5},
      {"0.1D0", 0, 8, 0.1, 5},
      {"5%", 0, 1, 5, 2},
      {"40000%", 0, 2, 40000, 6},         // '%' taken, then the value decides
      {"1.5%", 0, 4, 1.5f, 4},
      {"40000%#", 0, 8, 40000, 7},        // the byte after the '%' is looked at too
      {"5&", 0, 2, 5, 2},
      {"1.5&", 0, 8, 1.5, 4},
      {"3000000000&", 0, 8, 3000000000.0L, 11},
      {"5!", 0, 4, 5, 2},
      {"0.1#", 0, 8, 0.1, 4},
      {"1E5!", 0, 4, 100000, 3},          // a mark is not taken after a letter
      {"1.5D0#", 0, 8, 1.5, 5},
      {"1 2", 0, 1, 12, 3},
      {"1 E5", 0, 1, 1, 2},
      {"  -.5", 0, 4, -0.5f, 5},
      {".", 0, 1, 0, 1},
      {"-0.0E0", 0, 4, 0, 6},
      {"1E-50", 0, 4, 0, 5},              // underflow is silent
      {"1E400", 0, -8, 0, 0},
      {"3.4028236E38", 0, -8, 0, 0},      // above the Single rounding limit
      {"1D400", 0, -8, 0, 0},
      {"1E-600", 0, -8, 0, 0},
      {"-", 0, -1, 0, 0},
      {"", 0, -1, 0, 0},
  };
  for (const TypedCase& c : cases) CheckTyped(c);
}

TEST(ParseTyped, StoresTheRequestedKind) {
  const TypedCase cases[] = {
      // Integers round to nearest, ties to even, then must be in range.
      {"2.5", 1, 1, 2, 3},
      {"3.5", 1, 1, 4, 3},
      {"-2.5", 1, 1, -2, 4},
      {"-0.4", 1, 1, 0, 4},
      {"32767", 1, 1, 32767, 5},
      {"32767.5", 1, -8, 0, 0},
      {"32768", 1, -8, 0, 0},
      {"-32768.5", 1, 1, -32768, 8},
      {"-32769", 1, -8, 0, 0},
      {"1E4", 1, 1, 10000, 3},
      {"5%", 1, 1, 5, 1},                 // no mark taken for integer requests
      {"2147483647", 2, 2, 2147483647.0L, 10},
      {"2147483647.5", 2, -8, 0, 0},
      {"-2147483648.5", 2, 2, -2147483648.0L, 13},
      {"1E500", 2, -8, 0, 0},
      // Floating kinds: a real store, overflow fails, underflow does not.
      {"0.1", 4, 4, 0.1f, 3},
      {"1.5!", 4, 4, 1.5f, 4},
      {"1.5#", 4, 4, 1.5f, 3},
      {"1E0!", 4, 4, 1, 3},
      {"3.4028235E38", 4, 4, 3.4028235e38f, 12},
      {"3.4028236E38", 4, -8, 0, 0},
      {"1E39", 4, -8, 0, 0},
      {"1E-40", 4, 4, 1e-40f, 5},
      {"1E-50", 4, 4, 0, 5},
      {"0.1", 8, 8, 0.1, 3},
      {"1.5#", 8, 8, 1.5, 4},
      {"1.5!", 8, 8, 1.5, 3},
      {"1.7976931348623158E308", 8, 8, 1.7976931348623157e308, 22},
      {"1.7976931348623159E308", 8, -8, 0, 0},
      {"1D-320", 8, 8, 1e-320, 6},
      {"x", 8, -1, 0, 0},
      {"1", 3, -1, 0, 0},                 // not a request code
  };
  for (const TypedCase& c : cases) CheckTyped(c);
}

TEST(ParseTyped, AdvancesFromThePositionGiven) {
  const char text[] = "(128)";
  size_t position = 1;
  TypedValue out;
  ASSERT_EQ(kRequestInt16, ParseTyped(text, 5, &position, kRequestInt16, &out));
  EXPECT_EQ(128, out.value);
  EXPECT_EQ(4u, position);
  EXPECT_EQ(kNoNumber, ParseTyped(text, 5, &position, kRequestInt16, &out));
  EXPECT_EQ(4u, position);
}

TEST(IsExactInt, NeedsIntegralValueInRange) {
  EXPECT_TRUE(IsExactInt16(-32768));
  EXPECT_TRUE(IsExactInt16(32767));
  EXPECT_FALSE(IsExactInt16(32768));
  EXPECT_FALSE(IsExactInt16(-32769));
  EXPECT_FALSE(IsExactInt16(0.5L));
  EXPECT_FALSE(IsExactInt16(1 + 0x1p-63L));
  EXPECT_TRUE(IsExactInt32(-2147483648.0L));
  EXPECT_TRUE(IsExactInt32(2147483647.0L));
  EXPECT_FALSE(IsExactInt32(2147483648.0L));
  EXPECT_FALSE(IsExactInt32(2147483646.5L));
}

// ---- NumericValueOfText --------------------------------------------------------

TEST(NumericValueOfText, GivesKindAndValue) {
  struct Case {
    std::string text;
    NumericKind kind;
    Extended value;
  };
  const Case cases[] = {
      {"123", kI16, 123},
      {"  123", kI16, 123},
      {"-9999", kI16, -9999},
      {"40000", kI32, 40000},
      {"1.5", kSgl, 1.5f},
      {"0.1", kSgl, 0.1f},
      {"1.5E0", kSgl, 1.5f},
      {"1.5D0", kDbl, 1.5},
      {"3.14159265", kDbl, 3.14159265},
      {"0E999", kSgl, 0},
      {"1E5", kSgl, 100000},
      {"1 E5", kI16, 1},
      {"12 34", kI16, 12},                // the number ends at the first blank
      {"1.5 E3", kSgl, 1.5f},
      {std::string("12\0" "34", 5), kI16, 12},
      {"12abc", kI16, 12},
      {"1,000", kI16, 1},
      {"  -.5", kSgl, -0.5f},
      {"+.5", kSgl, 0.5f},
      {"1E-50", kSgl, 0},
      // Text that does not start a number is Int16 0.
      {"", kI16, 0},
      {"    ", kI16, 0},
      {"-x", kI16, 0},
      {".x", kI16, 0},
      {"+", kI16, 0},
      {"- 5", kI16, 0},
      {"x12", kI16, 0},
      // '&' with a radix letter and at least one more byte.
      {"&H1F", kDbl, 31},
      {"  &h1f", kDbl, 31},
      {"&O17", kDbl, 15},
      {"&HFFFF", kDbl, 65535},
      {"&HG", kDbl, 0},
      {"&H", kI16, 0},
      {"&X", kI16, 0},
      {"&Q17", kI16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const TypedValue v = NumericValueOfText(c.text);
    EXPECT_EQ(c.kind, v.kind);
    EXPECT_EQ(c.value, v.value);
  }
}

TEST(NumericValueOfText, RaisesSixWhenTheNumberDoesNotFit) {
  const std::string cases[] = {
      "1E400",   // Single overflow
      "1D400",   // Double overflow
      "1E-600",  // exponent out of range
      "1E512",
      "1" + std::string(39, '0') + "!",  // Single chosen by its mark
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_RAISES(error_code::kOverflow, 0x9F01, NumericValueOfText(text));
  }
}

// ---- ConvertField ------------------------------------------------------------

TEST(ConvertField, ConvertsForTheTargetKindOrFails) {
  struct Case {
    const char* field;
    NumericKind kind;
    bool ok;
    Extended value;
  };
  const Case cases[] = {
      {"2.5", kI16, true, 2},
      {"3.5", kI16, true, 4},
      {"-2.5", kI16, true, -2},
      {"32767", kI16, true, 32767},
      {"32768", kI16, false, 0},
      {"-32768", kI16, true, -32768},
      {" 12 ", kI16, true, 12},
      {"12abc", kI16, true, 12},
      {"1E5", kI16, false, 0},
      {"40000", kI32, true, 40000},
      {"1.5", kSgl, true, 1.5f},
      {"0.1", kSgl, true, 0.1f},
      {"1D400", kSgl, false, 0},
      {"0.1", kDbl, true, 0.1},
      {"135.5", kDbl, true, 135.5},
      {"1E400", kDbl, false, 0},
      {"abc", kDbl, false, 0},
      {"", kI16, false, 0},
      {"-", kSgl, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TypedValue out{};
    ASSERT_EQ(c.ok, ConvertField(c.field, c.kind, &out));
    if (c.ok) {
      EXPECT_EQ(c.kind, out.kind);
      EXPECT_EQ(c.value, out.value);
    }
  }
}

// ---- ParseRadix ----------------------------------------------------------------

TEST(ParseRadix, ReadsHexadecimalOrOctalDigitsAfterTheLetter) {
  struct Case {
    std::string text;
    size_t length;  // npos: the whole text
    Extended value;
  };
  constexpr size_t kAll = std::string::npos;
  const Case cases[] = {
      {"H1F", kAll, 31},
      {"h1f", kAll, 31},
      {"HFFFF", kAll, 65535},    // no sign
      {"HaBcDeF", kAll, 0xABCDEF},
      {"O17", kAll, 15},
      {"Q17", kAll, 15},         // any other letter marks octal
      {"717", kAll, 15},         // so does a digit, which is skipped
      {"O19", kAll, 1},          // 9 is no octal digit
      {"HG", kAll, 0},
      {"X", kAll, 0},
      {"", kAll, 0},
      {"H1F", 2, 1},             // at most length - 1 digits
      {"H12 3", kAll, 0x12},
      {"H" + std::string(16, 'F'), kAll, 0x1p64L},  // built in Double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t length = c.length == kAll ? c.text.size() : c.length;
    EXPECT_EQ(c.value, ParseRadix(c.text.data(), length));
  }
  const std::string huge = "H" + std::string(257, 'F');
  EXPECT_TRUE(std::isinf(ParseRadix(huge.data(), huge.size())));
}

// ---- Double requests against the C library ----------------------------------------

int64_t UlpDistance(double a, double b) {
  int64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  if (x < 0) x = INT64_MIN - x;
  if (y < 0) y = INT64_MIN - y;
  return x > y ? x - y : y - x;
}

double ParseDoubleRequest(const std::string& text) {
  size_t position = 0;
  TypedValue out;
  EXPECT_EQ(kRequestDouble, ParseTyped(text.data(), text.size(), &position, kRequestDouble, &out)) << text;
  return static_cast<double>(out.value);
}

// The moved table entries make some results one unit off the correctly
// rounded value; never more, and never for values a Double holds exactly.
TEST(ParseTypedDouble, AgreesWithCorrectlyRoundedConversionWithinOneUlp) {
  std::mt19937_64 random(20240611);
  int differing = 0;
  constexpr int kTexts = 20000;
  for (int i = 0; i < kTexts; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string mantissa;
    for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
    const size_t point = random() % (mantissa.size() + 1);
    mantissa.insert(point, ".");
    const int exponent = static_cast<int>(random() % 81) - 40;
    const std::string text = (random() % 2 ? "-" : "") + mantissa + "E" + std::to_string(exponent);
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = ParseDoubleRequest(text);
    ASSERT_LE(UlpDistance(expected, got), 1) << text;
    differing += got != expected;
  }
  EXPECT_LT(differing, kTexts / 50);
}

TEST(ParseTypedDouble, IsExactForValuesADoubleHolds) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 5000; ++i) {
    // Integers below 2^53, some written with a fraction or an exponent.
    const uint64_t n = random() >> 11;
    std::string text = std::to_string(n);
    if (i % 3 == 1) text += ".000";
    if (i % 3 == 2) text = "0." + text + "E" + std::to_string(text.size());
    EXPECT_EQ(static_cast<double>(n), ParseDoubleRequest(text)) << text;

    // Short binary fractions m / 2^k, written out exactly in decimal.
    const int k = 1 + static_cast<int>(random() % 10);
    const uint64_t m = random() % (uint64_t{1} << 20);
    const double exact = std::ldexp(static_cast<double>(m), -k);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", k, exact);
    EXPECT_EQ(exact, ParseDoubleRequest(buffer)) << buffer;
  }
}

}  // namespace
}  // namespace dovrelt

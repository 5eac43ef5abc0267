// Free-format number text: the reference table of item texts, with the
// boundary cases of the layout and rounding rules as further rows.
#include "values/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace dovrelt {
namespace {

struct TextCase {
  const char* expected;  // the item text without its trailing blank
  NumericKind kind;
  Extended value;  // built as the stored variable: a double or float literal
};

std::string TextOf(Extended value, NumericKind kind) {
  char out[kMaxNumberText];
  const size_t n = NumberToText(value, kind, out);
  EXPECT_LE(n, kMaxNumberText);
  return std::string(out, n);
}

constexpr NumericKind I16 = NumericKind::Int16;
constexpr NumericKind I32 = NumericKind::Int32;
constexpr NumericKind SGL = NumericKind::Single;
constexpr NumericKind DBL = NumericKind::Double;

TEST(NumberToText, MatchesTheItemTexts) {
  const TextCase cases[] = {
      {" 0", I16, 0},
      {" 0", I32, 0},
      {" 0", SGL, -0.0f},
      {" 0", DBL, -0.0},
      {" 12", I16, 12},
      {"-5", I16, -5},
      {"-32768", I16, -32768},
      {"-2147483648", I32, -2147483648.0L},
      {" .333333333333333", DBL, 1.0 / 3.0},
      {" .666666666666667", DBL, 2.0 / 3.0},
      {" .333333", SGL, 1.0f / 3.0f},
      {" .666667", SGL, 2.0f / 3.0f},
      {" 35", DBL, 35.0},
      {" 139.75", DBL, 139.75},
      {" 33.3333333333333", DBL, 100.0 / 3.0},
      {" 123456789012345", DBL, 123456789012345.0},
      {" 1D+015", DBL, 1e15},
      {" 1D+015", DBL, 999999999999999.5},
      {" 1D+020", DBL, 1e20},
      {"-1D-300", DBL, -1e-300},
      {" .0001", DBL, 0.0001},
      {" .000000000000015", DBL, 1.5e-14},
      {" 1.5D-015", DBL, 1.5e-15},
      {" 4.16666676755995D-004", DBL, 0.00041666667675599456},
      {" 123.4", SGL, 123.4f},
      {" 12345.7", SGL, 12345.67f},
      {" 123457", SGL, 123456.7f},
      {" 1E+06", SGL, 999999.5f},
      {" 1.23457E+06", SGL, 1234567.0f},
      {" .05", SGL, 0.05f},
      {" 1.5E-06", SGL, 1.5e-6f},
      {" 1E-07", SGL, 1e-7f},
      {"-9999", SGL, -9999.0f},
      // Ties go away from zero, decided by the one digit after the last kept.
      {" 999999999999999", DBL, 999999999999999.0},
      {" 100000000000001", DBL, 100000000000000.5},
      {" 999999", SGL, 999999.4f},
      {" 123457", SGL, 123456.5f},
      // The fixed form without integer part stops at P + 1 characters.
      {" .000000000000001", DBL, 1e-15},
      {" 1D-016", DBL, 1e-16},
      {" .000001", SGL, 1e-6f},
      {" .000015", SGL, 1.5e-5f},
      // Integers stay in fixed form; their kinds print with 15 digits.
      {" 2147483647", I32, 2147483647.0L},
      {" 32767", I16, 32767},
      {" 1234567", I32, 1234567},
      // A wider intermediate prints as the stored variable.
      {" .333333", SGL, 1.0L / 3.0L},
      // The ends of the ranges.
      {" 1.79769313486232D+308", DBL, 1.7976931348623157e308},
      {" 4.94065645841247D-324", DBL, 4.9406564584124654e-324},
      {"-2.2250738585072D-308", DBL, -2.2250738585072014e-308},
      {" 3.40282E+38", SGL, 3.40282347e38f},
      {" 1.4013E-45", SGL, 1.40129846e-45f},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, TextOf(c.value, c.kind));
  }
}

// A `Single` of the usual sizes takes its digits from its bits; the text
// must be the exact engine's (the same layout with the short precision):
// every tenth up to 10^5 (an elevation's values), random bit patterns of
// both signs across the decades and past both ends of that range, and the
// floats next to the powers of ten and to the values that round up to one.
TEST(NumberToText, SingleTextsFromTheirBitsAreTheExactEngines) {
  std::vector<float> values;
  for (int k = 0; k <= 1'000'000; ++k) values.push_back(static_cast<float>(k / 10.0));
  std::mt19937 random(6);
  for (int i = 0; i < 300'000; ++i) {
    const uint32_t bits = (random() % 2 ? 0x80000000u : 0u) | ((100 + random() % 80) << 23) | (random() & 0x7FFFFFu);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (double p = 1e-4; p <= 1e8; p *= 10) {
    for (double q : {p, 0.9999995 * p, 9.999995 * p, 9.9999949 * p}) {
      float v = static_cast<float>(q);
      for (int step = 0; step < 8; ++step) {
        values.push_back(v);
        values.push_back(-v);
        v = std::nextafter(v, 0.0f);
      }
    }
  }
  for (const float v : values) {
    char fast[kMaxNumberText];
    char exact[kMaxNumberText];
    const std::string got(fast, NumberToText(v, SGL, fast));
    ASSERT_EQ(std::string(exact, NumberToText(Extended{v}, PrecisionClass::Short, exact)), got) << v;
  }
}

}  // namespace
}  // namespace dovrelt

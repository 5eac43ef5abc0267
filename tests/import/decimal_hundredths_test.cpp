// Decimal text to hundredths: exact values as GSI
// writes them, the edges of the accepted text, and half-up rounding on both
// sides of zero.
#include "tools/import/decimal_hundredths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrelt::import {
namespace {

TEST(DecimalHundredths, TextToHundredths) {
  struct Case {
    const char* text;
    DecimalKind kind;
    int64_t hundredths;
  };
  const Case cases[] = {
      // Values that a binary float reads a hair low.
      {"1099.95", DecimalKind::kValue, 109995},
      {"123.45", DecimalKind::kValue, 12345},
      {"1.05", DecimalKind::kValue, 105},
      {"-0.05", DecimalKind::kValue, -5},
      {"-1.23", DecimalKind::kValue, -123},
      // Other decimal counts, signs and the no-data spelling.
      {"7.5", DecimalKind::kValue, 750},
      {"12", DecimalKind::kValue, 1200},
      {"-9999.", DecimalKind::kValue, -999900},
      {".5", DecimalKind::kValue, 50},
      {"+3.10", DecimalKind::kValue, 310},
      {"2.3400", DecimalKind::kValue, 234},
      {"0000000000000000000000012.34", DecimalKind::kValue, 1234},
      {"10000000.00", DecimalKind::kValue, 1000000000},
      // Beyond ±10,000 km, or no finite number at all: no data.
      {"10000000.01", DecimalKind::kOutOfRange, 0},
      {"-99999999999999999999999999", DecimalKind::kOutOfRange, 0},
      {"inf", DecimalKind::kOutOfRange, 0},
      {"-Infinity", DecimalKind::kOutOfRange, 0},
      {"NaN", DecimalKind::kOutOfRange, 0},
      // A third decimal would be rounded twice on the way to tenths.
      {"1.049", DecimalKind::kTooManyDecimals, 0},
      {"1e3", DecimalKind::kNotANumber, 0},
      {"1.2.3", DecimalKind::kNotANumber, 0},
      {"", DecimalKind::kNotANumber, 0},
      {"-", DecimalKind::kNotANumber, 0},
      {".", DecimalKind::kNotANumber, 0},
      {"12 ", DecimalKind::kNotANumber, 0},
      {"0x10", DecimalKind::kNotANumber, 0},
      {"--1", DecimalKind::kNotANumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    Hundredths h = ParseHundredths(c.text);
    EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(h.kind));
    EXPECT_EQ(c.hundredths, h.hundredths);
    Hundredths quick = ParseHundredthsQuick(c.text);
    EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(quick.kind));
    EXPECT_EQ(c.hundredths, quick.hundredths);
  }
}

// The in-line reader against the general one: every text of up to 7
// characters over signs, digits, points and junk, then long digit runs
// around the in-line form's 7 digits and 2 decimals.
TEST(DecimalHundredths, QuickFormAgreesWithGeneral) {
  auto same = [](const std::string& text) {
    Hundredths general = ParseHundredths(text), quick = ParseHundredthsQuick(text);
    if (general.kind == quick.kind && general.hundredths == quick.hundredths) return true;
    ADD_FAILURE() << "\"" << text << "\": " << static_cast<int>(general.kind) << " " << general.hundredths
                  << " against " << static_cast<int>(quick.kind) << " " << quick.hundredths;
    return false;
  };
  const std::string alphabet = "-+059.x";
  std::string text;
  long failures = 0;
  for (size_t length = 0; length <= 7; ++length) {
    std::vector<size_t> at(length, 0);
    for (;;) {
      text.assign(length, ' ');
      for (size_t i = 0; i < length; ++i) text[i] = alphabet[at[i]];
      failures += !same(text);
      if (failures > 10) return;
      size_t i = 0;
      while (i < length && ++at[i] == alphabet.size()) at[i++] = 0;
      if (i == length) break;
    }
  }
  for (const char* sign : {"", "-", "+"})
    for (int whole = 0; whole <= 13; ++whole)
      for (int decimals = 0; decimals <= 3; ++decimals)
        for (char fill : {'0', '1', '9'}) {
          text = sign + std::string(static_cast<size_t>(whole), fill);
          if (decimals > 0) text += "." + std::string(static_cast<size_t>(decimals), fill == '0' ? '0' : '7');
          failures += !same(text);
          failures += !same(text + "5");
        }
  EXPECT_EQ(0, failures);
}

}  // namespace
}  // namespace dovrelt::import

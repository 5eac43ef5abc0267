// Decimal text to hundredths: exact values as GSI
// writes them, the edges of the accepted text, and half-up rounding on both
// sides of zero.
#include "tools/import/decimal_hundredths.hpp"

#include <gtest/gtest.h>

#include <string>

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
  }
}

}  // namespace
}  // namespace dovrelt::import

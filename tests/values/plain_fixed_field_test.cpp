// The plain fixed-point field against the general engine: for the pictures
// of the conversion and for the edges of the shape (no integer positions,
// no point, many places), values of every magnitude, sign and rounding tie
// give the same text, overflow and carries included.
#include "values/plain_fixed_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "values/number_text.hpp"

namespace dovrelt {
namespace {

// Parses one field from the start of the text. The final position is dropped, so a caller learns
// nothing about text left after the field.
PictureField FieldOf(const std::string& picture) {
  size_t position = 0;
  return ParsePictureField(picture, position);
}

// The reference side of the comparison. The formatter fills the buffer and returns the length, and
// the string takes exactly that many characters, so no terminator is needed.
std::string General(Extended value, NumericKind kind, const PictureField& f) {
  char out[kMaxPictureFieldText];
  return std::string(out, FormatWithPicture(value, kind, f, out));
}

std::string Plain(Extended value, NumericKind kind, const PictureField& f) {
  char out[kMaxPictureFieldText];
  return std::string(out, FormatPlainFixedField(value, kind, f, out));
}

const std::vector<std::string> kPlainPictures = {
    "####.#########", "##.##########", "###.#", "####.#", "######.##", "#####.#", "####", "#####",
    "#",              ".##",           "##.",   "#.##",   ".",         "#.################", "########.#####"};

TEST(PlainFixedField, TheShapeIsTheDefaultSignedFixedField) {
  for (const std::string& p : kPlainPictures) EXPECT_TRUE(IsPlainFixedField(FieldOf(p))) << p;
  // The last picture has just one decimal place more than the longest plain one, so the two lists
  // meet at the limit.
  for (const char* p : {"**###", "\\\\###", "#,###", "+###", "###-", "###+", "##.##^^^^", "#.#################"}) {
    EXPECT_FALSE(IsPlainFixedField(FieldOf(p))) << p;
  }
}

TEST(PlainFixedField, WorkedExamplesAndEdges) {
  struct Case {
    const char* picture;
    Extended value;
    const char* expected;
  };
  // Rounding comes before the overflow decision: 359.96 in ###.# becomes 360.0 and fits, while
  // 999.95 would become 1000.0 and overflows. The overflow text shows the unrounded value after
  // the percent sign, with a blank or a minus in front. A tiny negative value keeps its minus when
  // it rounds to zero, but negative zero prints without one.
  const Case cases[] = {
      {"####.#########", 139.5, " 139.500000000"}, {"####.#########", -0.5, "  -0.500000000"},
      {"####.#########", 5e-10, "   0.000000001"}, {"####.#########", -1234.5, "%-1234.5"},
      {"##.##########", 99.999999999995, "% 99.999999999995"}, {"##.##########", -1e-11, "-0.0000000000"},
      {"###.#", 359.96, "360.0"},                  {"###.#", 999.95, "% 999.95"},
      {"######.##", -0.005, "    -0.01"},          {"####", -0.4, "  -0"},
      {"####", 9999.5, "% 9999.5"},                {".##", 0.5, ".50"},
      {".##", 1.5, "% 1.5"},                       {"#.##", -0.25, "%-.25"},
      {"##.", 3, " 3."},                           {"####.#########", -0.0, "   0.000000000"},
  };
  for (const Case& c : cases) {
    const PictureField f = FieldOf(c.picture);
    EXPECT_EQ(c.expected, Plain(c.value, NumericKind::Double, f)) << c.picture << " " << static_cast<double>(c.value);
  }
}

TEST(PlainFixedField, MatchesTheGeneralEngineOnRandomValues) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> decade(-14, 8);
  const NumericKind kinds[] = {NumericKind::Double, NumericKind::Single, NumericKind::Int16, NumericKind::Int32};
  for (const std::string& p : kPlainPictures) {
    const PictureField f = FieldOf(p);
    for (int i = 0; i < 40000; ++i) {
      double v;
      switch (i % 4) {
        case 0: v = unit(random) * std::pow(10.0, decade(random)); break;
        case 1:  // a tie at the field's last place, or just beside it
          // With one decimal place, 123456.5 / 10 gives 12345.65. At that size the 1e-15 offset is
          // lost in a double; it counts only for small values.
          v = (std::floor(unit(random) * 1e6) + 0.5) / std::pow(10.0, f.decimalPlaces) +
              (static_cast<int>(random() % 3) - 1) * 1e-15;
          break;
        // Quarters are exact in binary, so 2.25 is a true tie at one decimal place.
        case 2: v = std::floor(unit(random) * 20000) / 4; break;
        // One step below a power of ten from 1e-4 to 1e4, where rounding carries through a row of
        // nines.
        default: v = std::nextafter(std::pow(10.0, decade(random) % 5), 0.0); break;
      }
      if (random() & 1) v = -v;
      // The shape follows i % 4 and the kind (i / 4) % 4, so sixteen rounds pair every kind with
      // every shape.
      const NumericKind kind = kinds[(i / 4) % 4];
      Extended value = v;
      // Keeps the magnitude at 32767 or less, within a 16-bit integer.
      if (kind == NumericKind::Int16) value = std::fmod(std::nearbyint(v), 32768.0);
      if (kind == NumericKind::Int32) value = std::nearbyint(std::fmod(v, 2e9));
      ASSERT_EQ(General(value, kind, f), Plain(value, kind, f)) << p << " " << v << " kind " << static_cast<int>(kind);
    }
  }
}

// The memo's form against the general engine on a stream drawn from a small
// pool, so that values come back while kept and after they were replaced:
// zeros of both signs, texts the same for different bits, values the short
// road refuses (overflow, NaN, infinity) and a field whose texts are too long to keep.
TEST(PlainFixedField, TheMemoGivesTheTextOfEveryValueItMeetsAgain) {
  const double pool[] = {139.15, 139.1625, 36.15, 36.141666666666666, 0.0, -0.0, 1.0, 1.0000000000000002,
                         -2.5e-10, 12345.6, std::nan(""), INFINITY, -0.0000000004999, 359.96};
  std::mt19937_64 random(4);
  for (const char* p : {"####.#########", "###.#", "#.################", "####"}) {
    const PictureField f = FieldOf(p);
    PlainTextMemo memo;
    for (int i = 0; i < 4000; ++i) {
      const double v = pool[random() % (i % 2 == 0 ? 3 : std::size(pool))];
      char out[kMaxPictureFieldText + PlainTextMemo::kTextBytes];
      const std::string text(out, FormatPlainFixedDouble(v, f, memo, out));
      ASSERT_EQ(General(v, NumericKind::Double, f), text) << p << " " << v << " at " << i;
    }
  }
}

TEST(IntegerNumberText, EveryInt16AndRandomInt32MatchTheFifteenDigitRule) {
  char fast[kMaxNumberText];
  char general[kMaxNumberText];
  for (int v = -32768; v <= 32767; ++v) {
    const size_t n = NumberToText(v, NumericKind::Int16, fast);
    ASSERT_EQ(std::string(general, NumberToText(v, PrecisionClass::Long, general)), std::string(fast, n)) << v;
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const int32_t v = static_cast<int32_t>(random() >> (random() % 33));
    const size_t n = NumberToText(v, NumericKind::Int32, fast);
    ASSERT_EQ(std::string(general, NumberToText(v, PrecisionClass::Long, general)), std::string(fast, n)) << v;
  }
  // This value has no positive counterpart in 32 bits, so negating it as an int32_t would
  // overflow.
  EXPECT_EQ("-2147483648", std::string(fast, NumberToText(-2147483648.0L, NumericKind::Int32, fast)));
}

}  // namespace
}  // namespace dovrelt

// Picture formatting: field texts for the program's pictures and for the
// other field features, the rounding of fixed-point fields against the exact
// decimal expansion, and literal text with its line rules.
#include "values/picture_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace dovrelt {
namespace {

constexpr NumericKind I16 = NumericKind::Int16;
constexpr NumericKind I32 = NumericKind::Int32;
constexpr NumericKind SGL = NumericKind::Single;
constexpr NumericKind DBL = NumericKind::Double;

// Parses the one field that makes up `picture` and formats `value` with it.
std::string FieldText(const std::string& picture, Extended value, NumericKind kind) {
  size_t position = 0;
  const PictureField field = ParsePictureField(picture, position);
  EXPECT_EQ(picture.size(), position) << "the field should take the whole picture";
  char out[kMaxPictureFieldText];
  const size_t n = FormatWithPicture(value, kind, field, out);
  EXPECT_LE(n, kMaxPictureFieldText);
  return std::string(out, n);
}

struct FieldCase {
  const char* picture;
  NumericKind kind;
  Extended value;
  const char* expected;
};

void CheckFieldCases(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " [" + c.expected + "]");
    EXPECT_EQ(c.expected, FieldText(c.picture, c.value, c.kind));
  }
}

TEST(FormatWithPicture, TheProgramsPictures) {
  CheckFieldCases({
      {"####", DBL, 1, "   1"},
      {"####", DBL, 2.5, "   3"},
      {"####", DBL, 0.4, "   0"},
      {"####", DBL, -0.4, "  -0"},
      {"####", DBL, 9999, "9999"},
      {"####", DBL, 9999.5, "% 9999.5"},
      {"####", DBL, -1000, "%-1000"},
      {"#####", I16, 1234, " 1234"},
      {"#####", I16, -32768, "%-32768"},
      {"####.#########", DBL, 139.5, " 139.500000000"},
      {"####.#########", DBL, 35.25, "  35.250000000"},
      {"####.#########", DBL, 139.123456789123, " 139.123456789"},
      {"####.#########", DBL, 0, "   0.000000000"},
      {"####.#########", DBL, -0.5, "  -0.500000000"},
      {"####.#########", DBL, 5e-10, "   0.000000001"},
      {"####.#########", DBL, 4.9e-10, "   0.000000000"},
      {"####.#########", DBL, 1234.5, "1234.500000000"},
      {"####.#########", DBL, -1234.5, "%-1234.5"},
      {"####.#########", DBL, 12345.6, "% 12345.6"},
      {"##.##########", DBL, 0.0123456789012, " 0.0123456789"},
      {"##.##########", DBL, -1.5, "-1.5000000000"},
      {"##.##########", DBL, 12.5, "12.5000000000"},
      {"##.##########", DBL, -12.5, "%-12.5"},
      {"##.##########", DBL, 99.999999999995, "% 99.999999999995"},
      {"##.##########", DBL, -1e-11, "-0.0000000000"},
      {"###.#", DBL, 45.25, " 45.3"},
      {"###.#", DBL, 0.05, "  0.1"},
      {"###.#", DBL, -0.04, " -0.0"},
      {"###.#", DBL, 359.96, "360.0"},
      {"###.#", DBL, 999.95, "% 999.95"},
      {"###.#", DBL, -100, "%-100"},
      {"####.#", DBL, -1.25, "  -1.3"},
      {"#####.#", DBL, 123.4, "  123.4"},
      {"#####.#", DBL, -99999.9, "%-99999.9"},
      {"######.##", DBL, 123.456, "   123.46"},
      {"######.##", DBL, -0.005, "    -0.01"},
      {"######.##", DBL, -0.004, "    -0.00"},
      {"######.##", DBL, -100000, "%-100000"},
      // Boundaries of the same fields.
      {"####", DBL, 3.5, "   4"},
      {"####", DBL, -999, "-999"},
      {"####", DBL, -0.0, "   0"},
      {"#.##", DBL, -0.25, "%-.25"},
      {".##", DBL, 0, ".00"},
      {".##", DBL, 0.001, ".00"},
  });
}

TEST(FormatWithPicture, OtherFieldFeatures) {
  CheckFieldCases({
      {"**###", DBL, 12, "***12"},
      {"**###", DBL, -12, "**-12"},
      {"\\\\###", DBL, 123, " \\123"},
      {"\\\\###", DBL, -12, " -\\12"},
      {"#,###", DBL, 1234, "1,234"},
      {"##,###,###", DBL, 1234567, " 1,234,567"},
      {"+###", DBL, 12, " +12"},
      {"+###", DBL, -12, " -12"},
      {"###+", DBL, 12, " 12+"},
      {"###+", DBL, -12, " 12-"},
      {"###-", DBL, 12, " 12 "},
      {"###-", DBL, -12, " 12-"},
      {".##", DBL, 0.5, ".50"},
      {".##", DBL, 1.5, "% 1.5"},
      {"#.", DBL, 3, "3."},
      {"##.##^^^^", DBL, 123.45, " 1.23D+02"},
      {"##.##^^^^", DBL, -0.000123, "-1.23D-04"},
      {"##.##^^^^", DBL, 0, " 0.00D+01"},
      {"##.##^^^^", SGL, 123.45f, " 1.23E+02"},
      // Combinations and limits of the same features.
      {"**#.##", DBL, 1.5, "**1.50"},
      {"**#.##", DBL, 0, "**0.00"},
      {"\\\\#,###.##", DBL, 1234.5, " \\1,234.50"},
      {"#,###", DBL, 12345, "% 12345"},   // the comma's position is not a digit's
      {"##,###", DBL, 999.6, " 1,000"},   // rounding adds the comma
      {"##,###", DBL, 12345, "12,345"},   // digits and comma fill the field exactly
      {"+#.#", DBL, 0, "+0.0"},
      {"###.##^^^^", DBL, 123.45, " 12.35D+01"},
      {"##.##^^^^^", DBL, 123.45, " 1.23D+002"},
      {"##.##^^^^", I16, 5, " 5.00E+00"},
      {"+#.#^^^^", DBL, 12, "+1.2D+01"},
      {"+#.#^^^^", DBL, -12, "-1.2D+01"},
      {"**##.#^^^^", DBL, 0, "** 0.0D+01"},
      {"##.##^^^^", DBL, 1e150, "% 1.00D+150"},  // three exponent digits in a two-digit field
      {"##.##^^^^", DBL, 1e100, "% 1.00D+100"},  // the first exponent with three digits
      {"##.##^^^^", DBL, 1e-100, "% 1.00D-100"},
      {"##.##^^^^", DBL, 1e99, " 1.00D+99"},
      {"##.##^^^^", DBL, 9.996, " 1.00D+01"},    // the carry moves the exponent
      {".##^^^^", DBL, 123.45, " .12D+03"},
      {".##^^^^", DBL, 0, "% .00D+01"},
      // Overflow text: 15 digits for Double and Int32, 6 for Single and Int16.
      {"##", DBL, 1234.5678, "% 1234.5678"},
      {"##", SGL, 1234.5678f, "% 1234.57"},
      {"##", I32, 123456789, "% 123456789"},
      {"##", DBL, 1e300, "% 1D+300"},
      // Beyond 17 significant digits a field prints zeros.
      {"##########.########", DBL, 1234567890.12345678, "1234567890.12345670"},
  });
}

TEST(FormatWithPicture, LongRunsOfPositionsStayInTheBuffer) {
  // 127 positions on each side of the point: the widest field the 8-bit
  // counts allow, with the value's 17 digits and zeros after them.
  const std::string picture = std::string(127, '#') + "." + std::string(127, '#');
  const std::string text = FieldText(picture, -1.0 / 3.0, DBL);
  EXPECT_EQ(std::string(125, ' ') + "-0." + "33333333333333331" + std::string(110, '0'), text);
  const std::string exponent = FieldText(std::string(127, '#') + "." + std::string(127, '#') + "^^^^^", 0, DBL);
  EXPECT_EQ(std::string(125, ' ') + " 0." + std::string(127, '0') + "D+001", exponent);
}

// ---- rounding of fixed-point fields against the exact expansion ---------------

// The field text a fixed-point field of `whole` "#" and `places` decimals
// must show for `value`, from printf's exact digits: round half away from
// zero at the last place, "-" kept for a negative value that rounds to zero.
std::string ExpectedFixed(double value, int whole, int places) {
  // The samples are multiples of 2^-93: 93 decimals are their whole expansion.
  char text[160];
  std::snprintf(text, sizeof text, "%.100f", std::fabs(value));
  std::string digits(text);
  const size_t point = digits.find('.');
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, places);
  if (digits[point + 1 + places] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i < 0) {
      kept.insert(kept.begin(), '1');
    } else {
      kept[i] += 1;
    }
  }
  std::string integer = kept.substr(0, kept.size() - places);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  std::string result = (value < 0 ? "-" : "") + integer;
  if (static_cast<int>(result.size()) > whole) {
    char overflow[64];
    std::snprintf(overflow, sizeof overflow, "%%%c%.15g", value < 0 ? '-' : ' ', std::fabs(value));
    return std::string(overflow);  // only the mark is compared
  }
  result = std::string(whole - result.size(), ' ') + result;
  if (places > 0) result += "." + kept.substr(kept.size() - places);
  return result;
}

TEST(FormatWithPicture, FixedFieldsRoundLikeTheExactExpansion) {
  struct Shape {
    int whole, places;
  };
  const Shape shapes[] = {{4, 9}, {2, 10}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {4, 0}, {1, 5}};
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> binaryExponent(-40, 14);
  int failures = 0;
  for (const Shape& s : shapes) {
    const std::string picture = std::string(s.whole, '#') + (s.places > 0 ? "." + std::string(s.places, '#') : "");
    for (int i = 0; i < 20000 && failures < 5; ++i) {
      double v = std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0, binaryExponent(random));
      if (i % 2 == 1) v = -v;
      // Every tenth sample sits on a tie of the last decimal place.
      if (i % 10 == 0) v = (std::floor(v * std::pow(10.0, s.places)) + 0.5) / std::pow(10.0, s.places);
      const std::string expected = ExpectedFixed(v, s.whole, s.places);
      const std::string got = FieldText(picture, v, DBL);
      const bool same = expected[0] == '%' ? got[0] == '%' : got == expected;
      if (!same) {
        ADD_FAILURE() << picture << " with " << std::hexfloat << v << ": got [" << got << "], expected [" << expected
                      << "]";
        ++failures;
      }
    }
  }
}

// ---- literal text -----------------------------------------------------------------

struct LiteralCase {
  const char* picture;
  uint16_t column, width;
  const char* expected;
  uint16_t columnAfter;
  size_t stop;  // where copying stopped
};

TEST(CopyLiteralText, LiteralsEscapesTabsAndLineWidth) {
  const LiteralCase cases[] = {
      // What stops the copy, and what does not.
      {"ab#", 0, 0, "ab", 2, 2},
      {"*x**#", 0, 0, "*x", 2, 2},
      {"\\x\\\\#", 0, 0, "\\x", 2, 2},
      {"+x+.x+#", 0, 0, "+x+.x", 5, 5},
      {"x+.#", 0, 0, "x", 1, 1},  // a leading plus straight before the point starts a field
      {"-,^.x.#", 0, 0, "-,^.x", 5, 5},
      {"a!", 0, 0, "a", 1, 1},
      {"a&", 0, 0, "a", 1, 1},
      {"a@", 0, 0, "a", 1, 1},
      {"", 3, 0, "", 3, 0},
      // "_" takes the next character literally; at the end it prints nothing.
      {"_##", 0, 0, "#", 1, 2},
      {"__x", 0, 0, "_x", 2, 3},
      {"ab_", 0, 0, "ab", 2, 3},
      // TAB to the next multiple of 8, from the target's column.
      {"a\tb", 0, 0, "a       b", 9, 3},
      {"\t", 8, 0, "        ", 16, 1},
      {"\t", 13, 0, "   ", 16, 1},
      {"\tX", 5, 6, " \r\nX", 1, 2},      // the blanks would pass the width
      {"\tX", 3, 8, "     \r\nX", 1, 2},  // the blanks end on the width
      {"\t", 6, 6, "\r\n", 0, 1},
      // The line-width rule before every byte.
      {"abc", 4, 5, "a\r\nbc", 2, 3},
      {"abc", 70, 0, "abc", 73, 3},
      // Double-byte characters: copied whole, two columns, never split; a
      // trail byte that looks like "@" or the currency character is no field.
      {"\x82\xA0", 4, 5, "\r\n\x82\xA0", 2, 2},
      {"\x82\xA0", 3, 5, "\x82\xA0", 5, 2},
      {"\x82\xA0", 5, 5, "\r\n\x82\xA0", 2, 2},
      {"\x81\x40#", 0, 0, "\x81\x40", 2, 2},
      {"\xFA\x23#", 0, 0, "\xFA\x23", 2, 2},  // a lead byte of the extension rows takes the "#" after it
      {"\x95\x5C\x5C#", 0, 0, "\x95\x5C\x5C", 3, 3},
      {"_\x82\xA0#", 0, 0, "\x82\xA0", 2, 3},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.picture);
    LineState line{c.column, c.width};
    std::string text = "<";
    const size_t stop = CopyLiteralText(c.picture, 0, line, text);
    EXPECT_EQ(std::string("<") + c.expected, text);
    EXPECT_EQ(c.columnAfter, line.column);
    EXPECT_EQ(c.width, line.width);
    EXPECT_EQ(c.stop, stop);
  }
}

}  // namespace
}  // namespace dovrelt

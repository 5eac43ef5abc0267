// The plain road of reading numbers back: ParseTyped's one-pass scan of
// plain texts against the general scan (ParseTypedGeneral), and
// NumericValueOfText against its general road, on the texts the program
// writes (work-file fields, mesh fields, cell index numbers) and on
// random texts near that shape; and the plain road of a file's numeric
// fields against the general field reader, on cell lists and cell indexes
// cut across read-ahead pieces, with every way the road must give up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/text_to_number.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "values/picture_format.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

std::string Bits(Extended v) {
  unsigned char b[10];
  std::memcpy(b, &v, 10);
  return std::string(reinterpret_cast<char*>(b), 10);
}

// Every request on `text` through both scans: code, kind, value bits, end.
void ExpectSameParse(const std::string& text) {
  for (int request : {kRequestChoose, kRequestInt16, kRequestInt32, kRequestSingle, kRequestDouble}) {
    size_t plainEnd = 0, generalEnd = 0;
    TypedValue plain{NumericKind::Int16, 12345}, general{NumericKind::Int16, 12345};
    const int a = ParseTyped(text.data(), text.size(), &plainEnd, request, &plain);
    const int b = ParseTypedGeneral(text.data(), text.size(), &generalEnd, request, &general);
    ASSERT_EQ(b, a) << "[" << text << "] request " << request;
    ASSERT_EQ(generalEnd, plainEnd) << "[" << text << "]";
    ASSERT_EQ(general.kind, plain.kind) << "[" << text << "]";
    ASSERT_EQ(Bits(general.value), Bits(plain.value)) << "[" << text << "] request " << request;
  }
}

// NumericValueOfText through both roads: kind and value bits, or both raise.
void ExpectSameValueOfText(const std::string& text) {
  TypedValue plain{}, general{};
  bool plainRaised = false, generalRaised = false;
  try {
    plain = NumericValueOfText(text);
  } catch (...) {
    plainRaised = true;
  }
  try {
    general = NumericValueOfTextGeneral(text);
  } catch (...) {
    generalRaised = true;
  }
  ASSERT_EQ(generalRaised, plainRaised) << "[" << text << "]";
  if (generalRaised) return;
  ASSERT_EQ(general.kind, plain.kind) << "[" << text << "]";
  ASSERT_EQ(Bits(general.value), Bits(plain.value)) << "[" << text << "]";
}

std::string PictureText(const char* picture, double value) {
  size_t position = 0;
  const PictureField f = ParsePictureField(picture, position);
  char out[kMaxPictureFieldText];
  return std::string(out, FormatWithPicture(value, NumericKind::Double, f, out));
}

TEST(PlainNumberRoad, TheProgramsOwnTextsParseAsTheGeneralScanParsesThem) {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> lon(122.0, 154.0), lat(20.0, 46.0), h(-100.0, 3800.0);
  for (int i = 0; i < 30000; ++i) {
    const std::string x = PictureText("####.#########", lon(random));
    const std::string y = PictureText("####.#########", lat(random));
    const std::string e = PictureText("#####.#", h(random));
    ExpectSameParse(x);
    ExpectSameParse(y);
    ExpectSameParse(e);
    ExpectSameParse(x.substr(1, 13));  // the grid assembly's cuts of the line
    ExpectSameParse(y.substr(2, 12));
    ExpectSameParse(e.substr(1));
    ExpectSameValueOfText(x.substr(1, 13));
    ExpectSameValueOfText(y.substr(2, 12));
    ExpectSameValueOfText(e.substr(1));
    char field[16];
    std::snprintf(field, sizeof field, "%5d", static_cast<int>(random() % 40000) - 9999);
    ExpectSameParse(field);
    ExpectSameValueOfText(field);
    std::snprintf(field, sizeof field, " %d", static_cast<int>(random() % 3001));
    ExpectSameParse(field);
  }
}

TEST(PlainNumberRoad, RandomTextsNearThePlainShape) {
  const char alphabet[] = "0000123456789..--+  eEdD%#!&x";
  std::mt19937_64 random(13);
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    const size_t length = random() % 24;
    for (size_t k = 0; k < length; ++k) {
      // Mostly digits, so that many texts are plain and long ones pass 19 digits.
      text += random() % 3 != 0 ? static_cast<char>('0' + random() % 10) : alphabet[random() % (sizeof alphabet - 1)];
    }
    if (!text.empty() && random() % 8 == 0) text[random() % text.size()] = '\0';  // a string end byte
    ExpectSameParse(text);
    ExpectSameValueOfText(text);
  }
  for (const char* text : {"", " ", "-", "+.", ".", "0", "-0", "-0.000", "00012", "0.0000000000000000001",
                           "9999999999999999999", "99999999999999999999", "18446744073709551615", "32767", "32768",
                           "-32768.4", "2147483647.5", "1e5", "1 2", "12.3.4", "  -139.150000000", "-32768",
                           "-32769", "999999999", "1000000000", "-999999999", "  -0", "12%", "40000&", "7!", "5#",
                           "123456789 1", "-00", "+12"}) {
    ExpectSameParse(text);
    ExpectSameValueOfText(text);
  }
}

// ---- file fields ----------------------------------------------------------------------

class PlainFieldRoadTest : public FreshState {
 protected:
  ScratchFolder scratch_;
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
};

// What the general road gives for the same fields: the text split by
// ReadFileField and SplitField, converted by the general scan.
struct Expected {
  std::vector<double> values;
};

TEST_F(PlainFieldRoadTest, CellListsAndIndexesReadAsTheGeneralReaderReadsThem) {
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> lon(138.5, 139.9), lat(35.6, 36.6), h(-50.0, 3000.0);
  std::string list, index;
  std::vector<double> xs, ys, hs;
  std::vector<int16_t> rows, columns;
  // Enough lines to cross several read-ahead pieces, so that a field or a
  // CR LF falls on every kind of piece boundary.
  for (int i = 0; i < 4000; ++i) {
    const std::string x = PictureText("####.#########", lon(random));
    const std::string y = PictureText("####.#########", lat(random));
    const std::string e = PictureText("#####.#", h(random));
    list += x + "," + y + "," + e + "\r\n";
    size_t p = 0;
    TypedValue v;
    ASSERT_GT(ParseTypedGeneral(x.data() + 1, x.size() - 1, &p, kRequestDouble, &v), 0);
    xs.push_back(static_cast<double>(v.value));
    p = 0;
    ASSERT_GT(ParseTypedGeneral(y.data() + 2, y.size() - 2, &p, kRequestDouble, &v), 0);
    ys.push_back(static_cast<double>(v.value));
    const size_t blanks = e.find_first_not_of(' ');
    p = 0;
    ASSERT_GT(ParseTypedGeneral(e.data() + blanks, e.size() - blanks, &p, kRequestDouble, &v), 0);
    hs.push_back(static_cast<double>(v.value));
    rows.push_back(static_cast<int16_t>(random() % 2201));
    columns.push_back(static_cast<int16_t>(random() % 2201));
    index += " " + std::to_string(rows.back()) + " , " + std::to_string(columns.back()) + " \r\n";
  }
  WriteFileBytes(root_ + "/list.txt", list + "\x1a");
  WriteFileBytes(root_ + "/index.tmp", index + "\x1a");
  OpenChannel("list.txt", OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  OpenChannel("index.tmp", OpenMode::SequentialInput, ShareDefault, 2, std::nullopt);
  for (size_t i = 0; i < xs.size(); ++i) {
    double x = 0, y = 0, e = 0;
    int16_t row = 0, column = 0;
    SelectFileInput(InputStatement::FieldList, 1);
    ReadFieldList({x, y, e});
    SelectFileInput(InputStatement::FieldList, 2);
    ReadFieldList({row, column});
    ASSERT_EQ(xs[i], x) << i;
    ASSERT_EQ(ys[i], y) << i;
    ASSERT_EQ(hs[i], e) << i;
    ASSERT_EQ(rows[i], row) << i;
    ASSERT_EQ(columns[i], column) << i;
  }
  EXPECT_EQ(-1, AtEndOfData(1));
  EXPECT_EQ(-1, AtEndOfData(2));
}

TEST_F(PlainFieldRoadTest, FieldsTheRoadLeavesToTheGeneralReader) {
  // A blank after a number with the next one on the line, ':', NUL, '&', an
  // LF alone (data), and the final mark right after a number.
  WriteFileBytes(root_ + "/odd.txt", std::string("1 2:3\r\n4,5\0006,&H10\n7,8\x1a", 22));
  OpenChannel("odd.txt", OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  SelectFileInput(InputStatement::FieldList, 1);
  ReadFieldList({a, b, c});
  EXPECT_EQ(1, a);
  EXPECT_EQ(2, b);
  EXPECT_EQ(3, c);
  SelectFileInput(InputStatement::FieldList, 1);
  ReadFieldList({d, e, f});
  EXPECT_EQ(4, d);
  EXPECT_EQ(56, e);
  EXPECT_EQ(16, f);
  SelectFileInput(InputStatement::FieldList, 1);
  ReadFieldList({a});
  EXPECT_EQ(8, a);
  EXPECT_EQ(-1, AtEndOfData(1));
}

}  // namespace
}  // namespace dovrelt

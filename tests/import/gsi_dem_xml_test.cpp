// The GSI DEM XML reader: grid geometry of every DEM kind, where the tuples
// go (start point, cells after the last tuple), which tuples have no data,
// streaming in pieces that split lines and characters, and the messages for
// malformed and truncated files.
#include "tools/import/gsi_dem_xml.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <vector>

#include "import/dem_fixture.hpp"

namespace dovrelt::import {
namespace {

using import_testing::DemFixture;
using import_testing::Tuples;
using import_testing::operator+;

// Reads `xml` in pieces of `piece` bytes; returns the grids.
std::vector<SourceGrid> Read(const std::string& xml, size_t piece = 1 << 16, const std::string& label = "f.xml") {
  std::vector<SourceGrid> grids;
  GsiDemXmlReader reader(label, [&](SourceGrid&& g) { grids.push_back(std::move(g)); });
  if (xml.empty()) reader.Feed("", 0, true);
  for (size_t at = 0; at < xml.size(); at += piece) {
    size_t n = std::min(piece, xml.size() - at);
    reader.Feed(xml.data() + at, n, at + n == xml.size());
  }
  return grids;
}

std::string ErrorOf(const std::string& xml, const std::string& label = "f.xml") {
  try {
    Read(xml, 1 << 16, label);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(GsiDemXml, EveryKindGivesItsGridGeometryAndDatum) {
  struct Case {
    const char* label;
    const char* type;
    double south, west, north, east;
    int cols, rows;
    const char* srs;
    const char* kind;
    const char* crs;
  };
  const Case cases[] = {
      {"FG-GML-5339-45-11-DEM5A-20161001.xml", "5mメッシュ（標高）", 35.675, 139.6875, 35.683333333, 139.7, 225, 150,
       "fguuid:jgd2011.bl", "DEM5A", "EPSG:6668"},
      {"FG-GML-5339-45-11-DEM5B-20161001.xml", "5mメッシュ（標高）", 35.675, 139.6875, 35.683333333, 139.7, 225, 150,
       "fguuid:jgd2011.bl", "DEM5B", "EPSG:6668"},
      {"FG-GML-5339-45-11-DEM5C-20161001.xml", "5mメッシュ（標高）", 35.675, 139.6875, 35.683333333, 139.7, 225, 150,
       "fguuid:jgd2000.bl", "DEM5C", "EPSG:4612"},
      {"FG-GML-5339-45-DEM10A-20161001.xml", "10mメッシュ（標高）", 35.666666667, 139.625, 35.75, 139.75, 1125, 750,
       "fguuid:jgd2011.bl", "DEM10A", "EPSG:6668"},
      {"FG-GML-5339-45-DEM10B-20161001.xml", "10mメッシュ（標高）", 35.666666667, 139.625, 35.75, 139.75, 1125, 750,
       "fguuid:jgd2000.bl", "DEM10B", "EPSG:4612"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DemFixture f;
    f.type = c.type;
    f.south = c.south, f.west = c.west, f.north = c.north, f.east = c.east;
    f.cols = c.cols, f.rows = c.rows;
    f.srsName = c.srs;
    f.tuples = Tuples(3, "地表面", "12.34");
    std::vector<SourceGrid> grids = Read(f.Xml(), 1 << 16, c.label);
    ASSERT_EQ(1u, grids.size());
    const SourceGrid& g = grids[0];
    EXPECT_EQ(c.kind, g.kind);
    EXPECT_EQ(c.crs, g.crs);
    EXPECT_EQ(c.cols, g.cols);
    EXPECT_EQ(c.rows, g.rows);
    EXPECT_DOUBLE_EQ(c.north, g.originLat);
    EXPECT_DOUBLE_EQ(c.west, g.originLon);
    EXPECT_NEAR((c.north - c.south) / c.rows, -g.latStep, 1e-12);
    EXPECT_NEAR((c.east - c.west) / c.cols, g.lonStep, 1e-12);
    EXPECT_EQ(1234, g.At(0, 2));
    EXPECT_TRUE(std::isnan(g.At(0, 3)));  // after the last tuple
  }
}

// The start point skips whole rows and columns; the tuples then run west to
// east and wrap to the next row; データなし, 海水面 and -9999 have no data,
// 内水面 with a value is kept.
TEST(GsiDemXml, TuplesStartAtTheStartPointAndMarkNoData) {
  DemFixture f;
  f.cols = 4, f.rows = 3;
  f.south = 35.0, f.west = 139.0, f.north = 35.003, f.east = 139.004;
  f.startX = 2, f.startY = 1;
  f.tuples = {"地表面,1.5", "表層面,2.5", "データなし,-9999.", "海水面,-9999.", "内水面,3.25", "地表面,-9999"};
  std::vector<SourceGrid> grids = Read(f.Xml());
  ASSERT_EQ(1u, grids.size());
  const SourceGrid& g = grids[0];
  std::vector<double> expected = {NAN, NAN, NAN, NAN,   //
                                  NAN, NAN, 150, 250,   //
                                  NAN, NAN, 325, NAN};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(g.values[i])) << g.values[i];
    else EXPECT_EQ(expected[i], g.values[i]);
  }
}

// Pieces of 1 and 7 bytes split the tuple lines and the UTF-8 of the types.
TEST(GsiDemXml, PiecesThatSplitLinesAndCharactersReadTheSame) {
  DemFixture f;
  f.cols = 5, f.rows = 2;
  f.tuples = Tuples(3, "地表面", "100.25") + Tuples(2, "データなし", "-9999.") + Tuples(4, "表層面", "7.5");
  std::vector<SourceGrid> whole = Read(f.Xml());
  for (size_t piece : {1u, 7u}) {
    SCOPED_TRACE(piece);
    std::vector<SourceGrid> split = Read(f.Xml(), piece);
    ASSERT_EQ(1u, split.size());
    ASSERT_EQ(whole[0].values.size(), split[0].values.size());
    for (size_t i = 0; i < whole[0].values.size(); ++i) {
      if (std::isnan(whole[0].values[i])) EXPECT_TRUE(std::isnan(split[0].values[i])) << i;
      else EXPECT_EQ(whole[0].values[i], split[0].values[i]) << i;
    }
    EXPECT_EQ(750, split[0].values[8]);
  }
}

// Tuple text read directly against the same text read through expat: the
// same grids, or the same message on the same line, in pieces of any size,
// for plain text and for everything the direct reading leaves to expat
// (markup, references, characters it does not take on itself) or that
// makes the file malformed, before, inside and after runs of plain text.
TEST(GsiDemXml, TupleTextReadDirectlyGivesWhatExpatGives) {
  DemFixture f;
  f.cols = 4, f.rows = 3;
  f.tuples = {"BODY"};
  const std::string frame = f.Xml();
  const std::string lines = "地表面,1.00\n地表面,2.50\n表層面,-3.25\n";
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"plain", lines + lines},
      {"CR LF line ends", "地表面,1.00\r\n地表面,2.00\r\n\r\n内水面,3.00\r\n"},
      {"a lone CR", lines + "地表面,4.00\r地表面,5.00\n" + lines},
      {"blanks and tabs", " \t地表面,1.00  データなし,-9999.\t\t海水面,0.00\n"},
      {"a comment", lines + "<!-- 地表面,9.99\n-->" + lines},
      {"a CDATA section", lines + "<![CDATA[地表面,7.00\n]]>" + lines},
      {"references", lines + "&#x5730;表面,6.00\n地表面,&#49;.00\n"},
      {"an element", lines + "<x>地表面,8.00\n</x>" + lines},
      {"four-byte characters", lines + "\xF0\xA0\xAE\xB7,1.00\n" + lines},
      {"two-byte characters", lines + "\xC3\xA9,1.00\n" + lines},
      {"the last tuple on the end tag's line", lines + "地表面,4.00"},
      {"a bracket", lines + "地表面,1.00]\n"},
      {"the end of a CDATA section in text", lines + "地表面 ]]>\n"},
      {"the same after a four-byte character", lines + "地表面 \xF0\xA0\xAE\xB7]]>\n"},
      {"too many tuples", lines + lines + lines + lines + lines},
      {"a bad value", lines + lines + "地表面,1.0x\n" + lines},
      {"no comma", lines + "地表面 1.00\n"},
      {"a tuple over the limit", lines + "地表面," + std::string(200, '1') + "\n"},
      {"a byte that is no UTF-8", lines + lines + "地表面,\xFF" "1.00\n" + lines},
      {"a control character", lines + "地表面,1.00\x01\n"},
      {"U+FFFE", lines + "\xEF\xBF\xBE,1.00\n"},
      {"a surrogate", lines + "\xED\xA0\x80,1.00\n"},
      {"an overlong sequence", lines + "\xE0\x80\xB0,1.00\n"},
      {"a truncated sequence", lines + "\xE5\x9C,1.00\n"},
      {"an ampersand", lines + "地表面,1.00 & 2\n"},
      {"unclosed markup", lines + "<x 地表面,1.00\n"},
  };
  auto outcome = [](const std::string& xml, size_t piece, GsiDemXmlReader::TupleText how, uint64_t* direct) {
    std::string out;
    try {
      GsiDemXmlReader reader(
          "f.xml",
          [&](SourceGrid&& g) {
            for (double v : g.values) out += std::isnan(v) ? "- " : std::to_string(static_cast<long>(v)) + " ";
          },
          how);
      for (size_t at = 0; at < xml.size(); at += piece) {
        size_t n = std::min(piece, xml.size() - at);
        reader.Feed(xml.data() + at, n, at + n == xml.size());
      }
      if (direct) *direct = reader.DirectBytes();
    } catch (const ImportError& e) {
      out = e.what();
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string xml = frame;
    xml.replace(xml.find("BODY\n"), 5, c.body);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}, size_t{1} << 16}) {
      SCOPED_TRACE(piece);
      const std::string expected = outcome(xml, piece, GsiDemXmlReader::TupleText::kThroughExpat, nullptr);
      uint64_t direct = 0;
      EXPECT_EQ(expected, outcome(xml, piece, GsiDemXmlReader::TupleText::kDirect, &direct));
      // A sound file: tuple text went past expat.
      if (piece == 64 && expected.find("f.xml") == std::string::npos) {
        EXPECT_GT(direct, 0u);
      }
    }
  }
  // Not declared UTF-8: all of it through expat.
  std::string latin = frame;
  latin.replace(latin.find("UTF-8"), 5, "ISO-8859-1");
  latin.replace(latin.find("BODY\n"), 5, "\xE9,1.00\n\xE9,2.00\n");
  uint64_t direct = 1;
  EXPECT_EQ(outcome(latin, 1 << 16, GsiDemXmlReader::TupleText::kThroughExpat, nullptr),
            outcome(latin, 1 << 16, GsiDemXmlReader::TupleText::kDirect, &direct));
  EXPECT_EQ(0u, direct);
}

// Many tuples on one line, as one piece of text: the blanks between them
// fall at every byte of an eight-byte word, after ASCII and after UTF-8
// types, and a tuple one character over the limit is refused on its line.
TEST(GsiDemXml, TuplesOnOneLineAreSplitAtEveryBlank) {
  DemFixture f;
  f.cols = 48, f.rows = 1;
  const char* const types[] = {"地表面", "x", "表層面", "内水面"};
  const char* const blanks[] = {" ", "\t", "  ", " \t ", "\t\t\t"};
  std::string line;
  std::vector<double> expected;
  for (int i = 0; i < f.cols; ++i) {
    int64_t hundredths = (i % 2 ? -1 : 1) * (int64_t{i} * 7919 % 1000003);
    std::string value = std::to_string(hundredths / 100) + "." + std::to_string(std::abs(hundredths % 100) / 10) +
                        std::to_string(std::abs(hundredths % 10));
    if (hundredths < 0 && hundredths > -100) value = "-" + value;
    line += std::string(blanks[i % 5]) + types[i % 4] + "," + value;
    expected.push_back(static_cast<double>(hundredths));
  }
  f.tuples = {line};
  for (size_t piece : {size_t{1} << 16, size_t{5}}) {
    SCOPED_TRACE(piece);
    std::vector<SourceGrid> grids = Read(f.Xml(), piece);
    ASSERT_EQ(1u, grids.size());
    ASSERT_EQ(expected.size(), grids[0].values.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], grids[0].values[i]) << i;
  }
  // "地表面," is 10 bytes: 118 digits make 128 characters, a value out of
  // range (no data); 119 are one too many.
  f.tuples = {"地表面,1.00 地表面,2.00", "地表面,3.00 地表面," + std::string(118, '1') + " 地表面,4.00"};
  std::vector<SourceGrid> grids = Read(f.Xml());
  ASSERT_EQ(1u, grids.size());
  EXPECT_TRUE(std::isnan(grids[0].values[3]));
  EXPECT_EQ(400, grids[0].values[4]);
  f.tuples[1] = "地表面,3.00 地表面," + std::string(119, '1') + " 地表面,4.00";
  EXPECT_EQ("f.xml:31: tuple longer than 128 characters", ErrorOf(f.Xml()));
}

// Files from before GSI's move to UTF-8 are Shift_JIS.
TEST(GsiDemXml, ShiftJisFilesReadLikeUtf8Ones) {
  DemFixture f;
  f.cols = 3, f.rows = 2;
  // The sea has a value here, so only its decoded type marks it as no data.
  f.tuples = {"データなし,-9999.", "地表面,4.5", "海水面,0.0", "内水面,2.0"};
  std::string utf8 = f.Xml();
  iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
  ASSERT_NE(reinterpret_cast<iconv_t>(-1), cd);
  std::string sjis(utf8.size(), '\0');
  char* src = utf8.data();
  char* dst = sjis.data();
  size_t srcLeft = utf8.size(), dstLeft = sjis.size();
  ASSERT_NE(static_cast<size_t>(-1), iconv(cd, &src, &srcLeft, &dst, &dstLeft));
  iconv_close(cd);
  sjis.resize(sjis.size() - dstLeft);
  sjis.replace(sjis.find("UTF-8"), 5, "Shift_JIS");
  std::vector<SourceGrid> grids = Read(sjis, 5);
  ASSERT_EQ(1u, grids.size());
  EXPECT_TRUE(std::isnan(grids[0].values[0]));
  EXPECT_EQ(450, grids[0].values[1]);
  EXPECT_TRUE(std::isnan(grids[0].values[2]));
  EXPECT_EQ(200, grids[0].values[3]);
  EXPECT_EQ("DEM10", grids[0].kind);  // from 10mメッシュ in the type element
}

TEST(GsiDemXml, MalformedFilesNameTheFileAndLine) {
  DemFixture f;
  f.cols = 3, f.rows = 2;
  f.tuples = Tuples(6, "地表面", "1.0");
  std::string xml = f.Xml();
  // Cut inside the tuple list: the parser reports the end of the input.
  size_t cut = xml.find("地表面,1.0\n地表面") + 5;
  std::string truncated = xml.substr(0, cut);
  int lines = static_cast<int>(std::count(truncated.begin(), truncated.end(), '\n')) + 1;

  DemFixture tooMany = f;
  tooMany.tuples = Tuples(7, "地表面", "1.0");
  DemFixture badValue = f;
  badValue.tuples = {"地表面,1.0", "地表面,abc"};
  DemFixture noComma = f;
  noComma.tuples = {"地表面 1.0"};
  DemFixture unknownDatum = f;
  unknownDatum.srsName = "fguuid:somewhere.xy";
  std::string tupleLine = std::to_string(std::count(xml.begin(), xml.begin() + xml.find("<gml:tupleList>"), '\n') + 3);

  struct Case {
    std::string xml, expected;
  };
  const Case cases[] = {
      {truncated, "f.xml:" + std::to_string(lines) + ": malformed XML: "},
      {"<Dataset><DEM></Dataset>", "f.xml:1: malformed XML: mismatched tag"},
      {tooMany.Xml(), ": more tuples than the 6 cells the grid can hold"},
      {badValue.Xml(), "f.xml:" + tupleLine + ": tuple value is not a number: \"地表面,abc\""},
      {noComma.Xml(), ": tuple without a comma"},
      {unknownDatum.Xml(), ": unknown geodetic system srsName=\"fguuid:somewhere.xy\""},
      {"", "f.xml:1: malformed XML: no element found"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.xml);
    EXPECT_NE(std::string::npos, error.find(c.expected)) << "expected \"" << c.expected << "\" in \"" << error << "\"";
  }
}

}  // namespace
}  // namespace dovrelt::import

// ---- values, layout rules, all or nothing, hostile sizes ----------------------

namespace dovrelt::import {
namespace {

DemFixture Small() {
  DemFixture f;
  f.cols = 3, f.rows = 2;
  f.south = 35.0, f.west = 139.0, f.north = 35.002, f.east = 139.003;
  return f;
}

TEST(GsiDemXml, ValuesAreExactHundredthsAndOutOfRangeIsNoData) {
  DemFixture f = Small();
  f.tuples = {"地表面,1099.95", "地表面,-1.23", "海水底面,-12.50", "地表面,inf", "地表面,20000000.00", "地表面,-9999.00"};
  std::vector<SourceGrid> grids = Read(f.Xml());
  ASSERT_EQ(1u, grids.size());
  EXPECT_EQ(109995, grids[0].values[0]);
  EXPECT_EQ(-123, grids[0].values[1]);
  for (size_t i = 2; i < 6; ++i) EXPECT_TRUE(std::isnan(grids[0].values[i])) << i << ": " << grids[0].values[i];
}

// Only "Linear" in the order "+x-y" is read; any other would place the rows
// or columns mirrored.
TEST(GsiDemXml, OtherSequenceRulesAreRefused) {
  DemFixture f = Small();
  f.tuples = Tuples(6, "地表面", "1.00");
  const std::string good = "<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule>";
  const std::pair<std::string, std::string> cases[] = {
      {"<gml:sequenceRule order=\"+x+y\">Linear</gml:sequenceRule>", "sequence rule \"Linear\" order \"+x+y\""},
      {"<gml:sequenceRule order=\"-x-y\">Linear</gml:sequenceRule>", "order \"-x-y\" is not Linear +x-y"},
      {"<gml:sequenceRule order=\"+x-y\">Boustrophedonic</gml:sequenceRule>", "sequence rule \"Boustrophedonic\""},
      {"<gml:sequenceRule>Linear</gml:sequenceRule>", "order \"\" is not Linear +x-y"},
      {"", "DEM without a gml:sequenceRule"},
  };
  for (const auto& [rule, expected] : cases) {
    std::string xml = f.Xml();
    xml.replace(xml.find(good), good.size(), rule);
    std::string error = ErrorOf(xml);
    EXPECT_NE(std::string::npos, error.find(expected)) << "expected \"" << expected << "\" in \"" << error << "\"";
  }
}

// Tuples are separated by any blanks; the last one may share the line of the
// end tag, and a tuple may be split between two pieces.
TEST(GsiDemXml, ALastTupleOnTheLineOfTheEndTagIsKept) {
  DemFixture f = Small();
  f.tuples = {"地表面,1.00", "地表面,2.00  地表面,3.00"};
  std::string xml = f.Xml();
  xml.replace(xml.find("3.00\n</gml:tupleList>"), 5, "3.00 \t地表面,4.25");
  for (size_t piece : {size_t{1} << 16, size_t{3}}) {
    std::vector<SourceGrid> grids = Read(xml, piece);
    ASSERT_EQ(1u, grids.size());
    EXPECT_EQ((std::vector<double>{100, 200, 300, 425}),
              std::vector<double>(grids[0].values.begin(), grids[0].values.begin() + 4));
    EXPECT_TRUE(std::isnan(grids[0].values[4]));
  }
}

// A file that fails anywhere hands over none of its DEM elements, not even
// the sound ones before the fault.
TEST(GsiDemXml, AFileThatFailsAnywhereDeliversNothing) {
  DemFixture f = Small();
  f.tuples = Tuples(6, "地表面", "1.00");
  std::string xml = f.Xml();
  // Two DEM elements, the first one sound.
  size_t demStart = xml.find("<DEM "), demEnd = xml.find("</DEM>") + 6;
  std::string dem = xml.substr(demStart, demEnd - demStart);
  std::string twice = xml;
  twice.insert(demEnd, "\n" + dem);
  ASSERT_EQ(2u, Read(twice).size());

  std::string secondTooMany = twice;
  secondTooMany.insert(secondTooMany.rfind("</gml:tupleList>"), "地表面,9.00\n");
  std::string secondBadValue = twice;
  secondBadValue.replace(secondBadValue.rfind("1.00\n</gml:tupleList>"), 4, "9.x");
  const std::pair<std::string, std::string> cases[] = {
      {twice + "<junk/>", "junk after document element"},
      {twice.substr(0, twice.size() - 12), "malformed XML"},
      {secondTooMany, "more tuples than the 6 cells"},
      {secondBadValue, "not a number"},
  };
  for (const auto& [text, expected] : cases) {
    int delivered = 0;
    std::string error = "(no error)";
    try {
      GsiDemXmlReader reader("f.xml", [&](SourceGrid&&) { ++delivered; });
      // In pieces, as a ZIP entry arrives: the first DEM ends long before the fault.
      for (size_t at = 0; at < text.size(); at += 97)
        reader.Feed(text.data() + at, std::min<size_t>(97, text.size() - at), at + 97 >= text.size());
    } catch (const ImportError& e) {
      error = e.what();
    }
    EXPECT_EQ(0, delivered) << expected;
    EXPECT_NE(std::string::npos, error.find(expected)) << "expected \"" << expected << "\" in \"" << error << "\"";
  }
}

// What a file declares is checked before anything is made for it; numbers
// at the edge of int and beyond are messages, not overflows.
TEST(GsiDemXml, DeclaredSizesBeyondTheLimitsAreMessages) {
  DemFixture f = Small();
  f.tuples = Tuples(2, "地表面", "1.00");
  std::string manyDems = f.Xml();
  {
    size_t begin = manyDems.find("<DEM "), end = manyDems.find("</DEM>") + 6;
    std::string dem = manyDems.substr(begin, end - begin);
    std::string more;
    for (int i = 0; i < 256; ++i) more += dem;
    manyDems.insert(end, more);
  }
  auto with = [&](const std::string& from, const std::string& to) {
    std::string xml = f.Xml();
    xml.replace(xml.find(from), from.size(), to);
    return xml;
  };
  const std::pair<std::string, std::string> cases[] = {
      {with("<gml:high>2 1</gml:high>", "<gml:high>99999 99999</gml:high>"), "grid envelope of 100000 x 100000 cells"},
      {with("<gml:high>2 1</gml:high>", "<gml:high>29999 29999</gml:high>"), "(at most 4194304 cells a file)"},
      {with("<gml:high>2 1</gml:high>", "<gml:high>2147483647 2147483647</gml:high>"), "grid envelope of"},
      {with("<gml:low>0 0</gml:low>", "<gml:low>-2147483648 0</gml:low>"), "grid envelope of"},
      {with("<gml:high>2 1</gml:high>", "<gml:high>9223372036854775807 1</gml:high>"), "out of range"},
      {with("<gml:high>2 1</gml:high>", "<gml:high>99999999999999999999 1</gml:high>"), "without a gml:GridEnvelope"},
      {with("<gml:startPoint>0 0</gml:startPoint>", "<gml:startPoint>2147483647 -2147483648</gml:startPoint>"),
       "gml:startPoint outside the grid"},
      {with("35.002000000 139.003000000", "2147483647 139.003"), "outside the earth's latitudes"},
      {with("35.002000000 139.003000000", "1e999 139.003"), "gml:Envelope of two corners"},
      {with("<mesh>533945</mesh>", "<mesh>" + std::string(300, 'x') + "</mesh>"), "longer than 256 characters"},
      {with("地表面,1.00", "地表面," + std::string(200, '1')), "tuple longer than 128 characters"},
      {with("<Dataset ", "<!DOCTYPE Dataset [<!ENTITY a \"aaaa\">]>\n<Dataset "), "document type declaration"},
      {manyDems, "more than 256 DEM elements in one file"},
  };
  for (const auto& [xml, expected] : cases) {
    std::string error = ErrorOf(xml);
    EXPECT_NE(std::string::npos, error.find(expected)) << "expected \"" << expected << "\" in \"" << error << "\"";
  }
}

// Long runs of blanks inside collected text and between tuples cost no
// memory, and a run of markup that never ends is stopped at its limit.
TEST(GsiDemXml, LongRunsOfTextKeepMemoryBounded) {
  DemFixture f = Small();
  f.tuples = Tuples(6, "地表面", "5.00");
  std::string xml = f.Xml();
  size_t mesh = xml.find("533945</mesh>"), tuples = xml.find("地表面,5.00");
  const std::string blanks(1 << 20, ' ');
  constexpr int kMiB = 48;
  std::vector<SourceGrid> grids;
  GsiDemXmlReader reader("f.xml", [&](SourceGrid&& g) { grids.push_back(std::move(g)); });
  reader.Feed(xml.data(), mesh, false);
  for (int i = 0; i < kMiB; ++i) reader.Feed(blanks.data(), blanks.size(), false);
  reader.Feed(xml.data() + mesh, tuples - mesh, false);
  for (int i = 0; i < kMiB; ++i) reader.Feed(blanks.data(), blanks.size(), false);
  reader.Feed(xml.data() + tuples, xml.size() - tuples, true);
  ASSERT_EQ(1u, grids.size());
  EXPECT_EQ("533945", grids[0].id);
  EXPECT_EQ(500, grids[0].values[5]);

  // A comment without an end.
  GsiDemXmlReader endless("e.xml", [](SourceGrid&&) {});
  std::string error;
  try {
    endless.Feed("<Dataset><!--", 13, false);
    for (int i = 0; i < 64; ++i) endless.Feed(blanks.data(), blanks.size(), false);
  } catch (const ImportError& e) {
    error = e.what();
  }
  EXPECT_NE(std::string::npos, error.find("e.xml:1: markup longer than 16 MiB")) << error;
}

TEST(GsiDemXml, TheDataYearIsTheLatestDateOfTheFile) {
  DemFixture f = Small();
  f.tuples = Tuples(6, "地表面", "1.00");
  std::string xml = f.Xml();
  xml.insert(xml.find("<type>"),
             "<lfSpanFr gml:id=\"DEM001-1\"><gml:timePosition>2014-10-01</gml:timePosition></lfSpanFr>\n"
             "<devDate gml:id=\"DEM001-2\"><gml:timePosition>2016-10-01</gml:timePosition></devDate>\n");
  GsiDemXmlReader reader("f.xml", [](SourceGrid&&) {});
  reader.Feed(xml.data(), xml.size(), true);
  EXPECT_EQ(2016, reader.DataYear());
  GsiDemXmlReader undated("g.xml", [](SourceGrid&&) {});
  std::string plain = f.Xml();
  undated.Feed(plain.data(), plain.size(), true);
  EXPECT_EQ(0, undated.DataYear());
}

// The product name comes from the file's own name in any case, else from
// the archives around it, and must agree with the element's resolution.
TEST(GsiDemXml, KindFromTheNameInAnyCase) {
  struct Case {
    const char* label;
    const char* type;
    const char* kind;
  };
  const Case cases[] = {
      {"/home/u/fg-gml-5339-45-dem10b-20161001.xml", "10mメッシュ（標高）", "DEM10B"},
      {"FG-GML-5339-45-DEM10B.zip/FG-GML-5339-45-dem10b-20161001.xml", "10mメッシュ（標高）", "DEM10B"},
      {"FG-GML-5339-45-DEM5A.zip/inner.zip/53394511.xml", "5mメッシュ（標高）", "DEM5A"},
      {"DEM5A/FG-GML-5339-45-DEM10A-20161001.xml", "10mメッシュ（標高）", "DEM10A"},
      {"dem5a-pack.zip/x.xml", "10mメッシュ（標高）", "DEM10"},  // the name says 5 m, the file 10 m
      {"x.xml", "5mメッシュ（標高）", "DEM5"},
      {"x.xml", "", "DEM"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, DemKindOf(c.label, c.type)) << c.label;
}

}  // namespace
}  // namespace dovrelt::import

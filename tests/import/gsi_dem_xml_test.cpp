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
    EXPECT_DOUBLE_EQ(1234, g.At(0, 2));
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
  std::vector<float> expected = {NAN, NAN, NAN, NAN,   //
                                 NAN, NAN, 150, 250,   //
                                 NAN, NAN, 325, NAN};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(g.values[i])) << g.values[i];
    else EXPECT_FLOAT_EQ(expected[i], g.values[i]);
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
    EXPECT_DOUBLE_EQ(750, split[0].values[8]);
  }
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
  EXPECT_DOUBLE_EQ(450, grids[0].values[1]);
  EXPECT_TRUE(std::isnan(grids[0].values[2]));
  EXPECT_DOUBLE_EQ(200, grids[0].values[3]);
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
      {tooMany.Xml(), ": 7 tuples for 6 cells from the start point"},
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

// The importer end to end: downloaded-style GSI ZIP archives and GeoTIFF
// rasters in, a data CD folder out that GDAL's JDEM driver and Dovrelt read.
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import/dem_fixture.hpp"
#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using import_testing::Dem5a;
using import_testing::DemFixture;
using import_testing::ImportRun;
using import_testing::Records;
using import_testing::RunImporter;
using import_testing::SheetTenths;
using import_testing::SheetFile;
using import_testing::Tuples;
using import_testing::ZipBytes;
using import_testing::operator+;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

constexpr int kSide = mesh_cd::kCellsPerSide;

int At(const std::vector<int>& tenths, int k, int m) { return tenths[static_cast<size_t>((k - 1) * kSide + (m - 1))]; }

// Opens every sheet of the index with GDAL's JDEM driver and checks its
// size, its corners (from the mesh code) and its cells against the file.
void ExpectJdemReadsEverySheet(const std::string& cd) {
  std::vector<std::string> index = Records(ReadFileBytes(cd + "/zumei.csv"));
  ASSERT_FALSE(index.empty());
  GDALAllRegister();
  for (const std::string& record : index) {
    std::string code = record.substr(0, 6);
    SCOPED_TRACE(code);
    const char* drivers[] = {"JDEM", nullptr};
    GDALDatasetH dataset = GDALOpenEx(SheetFile(cd, code).c_str(), GDAL_OF_RASTER, drivers, nullptr, nullptr);
    ASSERT_NE(nullptr, dataset);
    EXPECT_EQ(kSide, GDALGetRasterXSize(dataset));
    EXPECT_EQ(kSide, GDALGetRasterYSize(dataset));
    double gt[6];
    ASSERT_EQ(CE_None, GDALGetGeoTransform(dataset, gt));
    mesh_cd::Sheet sheet = *mesh_cd::ParseCode(code);
    EXPECT_NEAR(sheet.WestSeconds() / 3600.0, gt[0], 1e-9);
    EXPECT_NEAR(sheet.NorthSeconds() / 3600.0, gt[3], 1e-9);
    std::vector<float> cells(kSide * kSide);
    ASSERT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, kSide, kSide, cells.data(), kSide,
                                    kSide, GDT_Float32, 0, 0));
    std::vector<int> tenths = SheetTenths(cd, code);
    ASSERT_EQ(cells.size(), tenths.size());
    int mismatches = 0;
    for (size_t i = 0; i < cells.size(); ++i)
      if (std::fabs(cells[i] - tenths[i] / 10.0) > 0.01) ++mismatches;
    EXPECT_EQ(0, mismatches);
    GDALClose(dataset);
  }
}

// ---- GSI downloads -------------------------------------------------------------------

using ImportTest = import_testing::ImportTestBase;

// A download as GSI packs it: an outer ZIP holding a ZIP of DEM5A meshes and
// a DEM10B XML file. The meshes, on the source datum (kept):
//   53394511  all ground, 123.4 m;
//   53394512  the north half sea, then 15 rows (2 sheet rows) of データなし,
//             then 56.7 m;
//   53394513  cut off inside its tuples: skipped with its line named;
//   533946    DEM10B starting at row 375 with 75 rows of 10 m (sheet rows
//             101 to 120);
// and a damaged nested archive, which is skipped.
TEST_F(ImportTest, NestedZipOfMeshesGivesTheCellsOfEveryMeshAndSkipsTheTruncatedOne) {
  DemFixture ground = Dem5a(1, 1);
  ground.tuples = Tuples(225 * 150, "地表面", "123.40");
  DemFixture coast = Dem5a(1, 2);
  coast.tuples = Tuples(225 * 75, "海水面", "-9999.") + Tuples(225 * 15, "データなし", "-9999.") +
                 Tuples(225 * 60, "地表面", "56.70");
  DemFixture cut = Dem5a(1, 3);
  cut.tuples = Tuples(225 * 150, "地表面", "1.00");
  std::string cutXml = cut.Xml();
  cutXml.resize(cutXml.size() / 2);
  int cutLine = static_cast<int>(std::count(cutXml.begin(), cutXml.end(), '\n')) + 1;
  DemFixture strip;
  strip.type = "10mメッシュ（標高）";
  strip.mesh = "533946";
  strip.west = 139.75, strip.east = 139.875;
  strip.startX = 0, strip.startY = 375;
  strip.tuples = Tuples(1125 * 75, "地表面", "10.00");

  std::string inner = ZipBytes({{"FG-GML-5339-45-11-DEM5A-20161001.xml", ground.Xml()},
                                {"FG-GML-5339-45-12-DEM5A-20161001.xml", coast.Xml()},
                                {"FG-GML-5339-45-13-DEM5A-20161001.xml", cutXml}});
  std::string outer = ZipBytes({{"FG-GML-5339-45-DEM5A.zip", inner},
                                {"FG-GML-5339-46-DEM10B-20161001.xml", strip.Xml()},
                                {"readme.txt", "not a mesh"},
                                {"broken.zip", "PK\x03\x04 not really"}});
  ImportRun run = RunImporter({"--keep-datum", cd_, Input("PackDLMap.zip", outer)});
  ASSERT_EQ(0, run.status) << run.messages;

  EXPECT_NE(std::string::npos,
            run.messages.find("PackDLMap.zip/FG-GML-5339-45-DEM5A.zip/FG-GML-5339-45-13-DEM5A-20161001.xml:" +
                              std::to_string(cutLine) + ": malformed XML"))
      << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("PackDLMap.zip/broken.zip: not a ZIP archive")) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("2 sheets written")) << run.messages;
  EXPECT_EQ(
      "533945,DEM5A 53394511 +1\r\n"
      "533946,DEM10B 533946\r\n",
      ReadFileBytes(cd_ + "/zumei.csv"));

  std::vector<int> west = SheetTenths(cd_, "533945");
  ASSERT_EQ(static_cast<size_t>(kSide * kSide), west.size());
  // Third-order row 1 is sheet rows 161-180 (north to south), column 1 is
  // sheet columns 21-40, column 2 is 41-60.
  std::map<int, int> seen;
  for (int k = 1; k <= kSide; ++k)
    for (int m = 1; m <= kSide; ++m) {
      int expected = mesh_cd::kNoData;
      if (k >= 161 && k <= 180 && m >= 21 && m <= 40) expected = 1234;
      if (k >= 173 && k <= 180 && m >= 41 && m <= 60) expected = 567;  // after 10 sea, 2 no-data rows
      if (At(west, k, m) != expected) ADD_FAILURE() << "533945 row " << k << " column " << m << ": " << At(west, k, m);
      ++seen[At(west, k, m)];
    }
  EXPECT_EQ(400, seen[1234]);
  EXPECT_EQ(160, seen[567]);

  std::vector<int> east = SheetTenths(cd_, "533946");
  ASSERT_EQ(static_cast<size_t>(kSide * kSide), east.size());
  for (int k : {1, 100, 101, 120, 121, 200})
    for (int m : {1, 200}) EXPECT_EQ(k >= 101 && k <= 120 ? 100 : mesh_cd::kNoData, At(east, k, m)) << k << "," << m;

  ExpectJdemReadsEverySheet(cd_);
}

// JGD2011 to the Tokyo datum near Tokyo moves a point about 11.6" south and
// 11.6" east, which carries the north-east mesh of 533945 over the sheet's
// east edge into 533946 (that is where the old CD has that ground).
TEST_F(ImportTest, DatumShiftCarriesTheNorthEastMeshIntoTheNextSheet) {
  DemFixture corner = Dem5a(9, 9);
  corner.tuples = Tuples(225 * 150, "地表面", "200.00");
  ImportRun run = RunImporter({cd_, Input("FG-GML-5339-45-99-DEM5A-20161001.xml", corner.Xml())});
  ASSERT_EQ(0, run.status) << run.messages;
  std::vector<int> west = SheetTenths(cd_, "533945"), east = SheetTenths(cd_, "533946");
  ASSERT_EQ(static_cast<size_t>(kSide * kSide), west.size());
  ASSERT_EQ(static_cast<size_t>(kSide * kSide), east.size());
  // The first row and column with data, counted from the mesh's own north
  // and west edges: 11.6" is 7.8 rows of 1.5" and 5.2 columns of 2.25".
  int firstRow = 0, firstColumn = 0, lastColumnEast = 0;
  for (int k = kSide; k >= 1; --k)
    if (At(west, k, 200) == 2000) firstRow = k;
  for (int m = kSide; m >= 1; --m)
    if (At(west, 15, m) == 2000) firstColumn = m;
  for (int m = 1; m <= kSide; ++m)
    if (At(east, 15, m) == 2000) lastColumnEast = m;
  EXPECT_GE(firstRow, 8);
  EXPECT_LE(firstRow, 10);
  EXPECT_GE(firstColumn, 180 + 6);
  EXPECT_LE(firstColumn, 180 + 7);
  EXPECT_GE(lastColumnEast, 5);
  EXPECT_LE(lastColumnEast, 6);
  EXPECT_EQ(mesh_cd::kNoData, At(east, 15, lastColumnEast + 1));
}

// The whole road: a download of DEM5A meshes, one command, and Dovrelt
// runs on the folder (here with the datum carried to Tokyo, the default).
TEST_F(ImportTest, DovreltRunsOnTheFolderImportedFromADownload) {
  std::vector<std::pair<std::string, std::string>> meshes;
  for (int lat : {4, 5})
    for (int lon : {4, 5}) {
      DemFixture mesh = Dem5a(lat, lon);
      // A slope rising 1 m per cell of 0.2" to the east.
      for (int r = 0; r < mesh.rows; ++r)
        for (int c = 0; c < mesh.cols; ++c)
          mesh.tuples.push_back("地表面," + std::to_string(100 + (lon * mesh.cols + c)) + ".00");
      meshes.emplace_back("FG-GML-5339-45-" + std::to_string(lat) + std::to_string(lon) + "-DEM5A-20161001.xml",
                          mesh.Xml());
    }
  std::string download = Input("FG-GML-5339-45-DEM5A.zip", ZipBytes({{"FG-GML-5339-45-DEM5A-20161001.zip", ZipBytes(meshes)}}));
  ImportRun run = RunImporter({cd_, download});
  ASSERT_EQ(0, run.status) << run.messages;

  std::string work = scratch_ / "work", config = scratch_ / "config";
  fs::create_directories(work);
  fs::create_directories(config);
  // The four meshes span 35.7 to 35.71667 N and 139.675 to 139.7 E on
  // JGD2011; a window well inside them on the Tokyo datum.
  std::string transcript =
      import_testing::RunDovrelt(cd_, work, config, "r:\n35.71\n35.705\n139.695\n139.685\nslope\n\n");
  EXPECT_NE(std::string::npos, transcript.find("r:\\data\\5339\\533945.mem  DEM5A 53394544 +3")) << transcript;
  // 0.005 degree by 0.01 degree: 12 rows by 16 columns, every one with data.
  EXPECT_NE(std::string::npos, transcript.find(" 12            16 \r\nデータ数： 192 ")) << transcript;
  EXPECT_NE(std::string::npos, transcript.find("処理終了?")) << transcript;
  std::string mid = ReadFileBytes(work + "/slope.mid");
  EXPECT_EQ(192, std::count(mid.begin(), mid.end(), '\n'));
}

TEST_F(ImportTest, NothingWrittenWhenNoInputHasData) {
  DemFixture sea = Dem5a(0, 0);
  sea.tuples = Tuples(225 * 150, "海水面", "-9999.");
  ImportRun run = RunImporter({cd_, Input("sea.xml", sea.Xml()), Input("empty.xml", ""), Input("notes.txt", "hello")});
  EXPECT_EQ(1, run.status) << run.messages;
  EXPECT_FALSE(fs::exists(cd_ + "/zumei.csv"));
  EXPECT_NE(std::string::npos, run.messages.find("empty.xml:1: malformed XML: no element found")) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("notes.txt: not a GSI DEM XML file")) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("nothing written")) << run.messages;
}

TEST_F(ImportTest, BadArgumentsShowTheUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {cd_}, {"--sideways", cd_, "x.xml"}}) {
    ImportRun run = RunImporter(args);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.messages.find("usage: dovrelt-import")) << run.messages;
  }
  ImportRun help = RunImporter({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.messages.find("--keep-datum")) << help.messages;
}

}  // namespace
}  // namespace dovrelt

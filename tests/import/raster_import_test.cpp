// Rasters through the importer: a GeoTIFF of an analytic surface imported
// and run through Dovrelt, whose slope and aspect must be the surface's; and
// a sample CD exported to GeoTIFF with GDAL and imported back unchanged.
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "import/dem_fixture.hpp"
#include "import/resample_fixture.hpp"
#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using import_testing::ImportRun;
using import_testing::RunImporter;
using import_testing::SheetFile;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kPi;

// The surface, in metres over local metric axes (X east, Y north, about
// metres near 35.65 N): a tilted plane bent by quadratic terms, so that the
// slope and the aspect change across the window. Central differences of a
// quadratic are exact, and so is the mean of symmetric sub-cells up to a
// constant, so the cell values differ from the surface only by rounding.
constexpr double kLat0 = 35.65, kLon0 = 139.725, kMetresPerDegreeLat = 111000.0, kMetresPerDegreeLon = 90000.0;
double Surface(double lat, double lon) {
  double x = (lon - kLon0) * kMetresPerDegreeLon, y = (lat - kLat0) * kMetresPerDegreeLat;
  return 4000.0 + 0.25 * x - 0.2 * y + 2e-5 * x * y + 1.2e-5 * x * x - 1e-5 * y * y;
}
// Its derivatives by latitude and longitude, metres per degree.
double SurfaceByLon(double lat, double lon) {
  double x = (lon - kLon0) * kMetresPerDegreeLon, y = (lat - kLat0) * kMetresPerDegreeLat;
  return (0.25 + 2e-5 * y + 2.4e-5 * x) * kMetresPerDegreeLon;
}
double SurfaceByLat(double lat, double lon) {
  double x = (lon - kLon0) * kMetresPerDegreeLon, y = (lat - kLat0) * kMetresPerDegreeLat;
  return (-0.2 + 2e-5 * x - 2e-5 * y) * kMetresPerDegreeLat;
}

// Writes a Float32 GeoTIFF on the Tokyo datum: 2 × 2 cells per 50 m cell
// over 35.60-35.70 N, 139.65-139.80 E.
void WriteSurfaceTiff(const std::string& path) {
  GDALAllRegister();
  constexpr int kRows = 480, kCols = 480;
  GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kCols, kRows, 1, GDT_Float32, nullptr);
  ASSERT_NE(nullptr, dataset);
  double gt[6] = {139.65, 0.15 / kCols, 0.0, 35.70, 0.0, -0.10 / kRows};
  GDALSetGeoTransform(dataset, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 4301);
  GDALSetSpatialRef(dataset, srs);
  OSRDestroySpatialReference(srs);
  std::vector<float> row(kCols);
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) row[static_cast<size_t>(c)] = static_cast<float>(
        Surface(gt[3] + (r + 0.5) * gt[5], gt[0] + (c + 0.5) * gt[1]));
    ASSERT_EQ(CE_None, GDALRasterIO(band, GF_Write, 0, r, kCols, 1, row.data(), kCols, 1, GDT_Float32, 0, 0));
  }
  GDALClose(dataset);
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct MidCell {
  double x, y;  // north-west corner from the polygon
  double el, em, kei, hou;
};

// Pairs the polygons of the .MIF with the rows of the .mid.
std::vector<MidCell> ReadPair(const std::string& base) {
  std::vector<std::string> mif = Lines(ReadFileBytes(base + ".MIF")), mid = Lines(ReadFileBytes(base + ".mid"));
  // The file ends with an end-of-file mark (Ctrl+Z) after its last row.
  while (!mid.empty() && (mid.back().empty() || mid.back() == "\x1a")) mid.pop_back();
  std::vector<MidCell> cells;
  size_t row = 0;
  for (size_t i = 0; i + 2 < mif.size(); ++i) {
    if (mif[i].rfind("Region", 0) != 0) continue;
    MidCell cell{};
    std::istringstream corner(mif[i + 2]);
    corner >> cell.x >> cell.y;
    if (row >= mid.size()) break;
    std::string fields = mid[row++];
    for (char& c : fields)
      if (c == ',') c = ' ';
    double h;
    std::istringstream values(fields);
    values >> h >> cell.el >> cell.em >> cell.kei >> cell.hou;
    cells.push_back(cell);
  }
  EXPECT_EQ(mid.size(), cells.size());
  return cells;
}

TEST(RasterImport, SlopeAndAspectOfAnImportedSurfaceAreTheSurfaces) {
  ScratchFolder scratch;
  std::string tiff = scratch / "surface.tif", cd = scratch / "cd", work = scratch / "work", config = scratch / "config";
  fs::create_directories(work);
  fs::create_directories(config);
  WriteSurfaceTiff(tiff);
  ImportRun run = RunImporter({cd, tiff});
  ASSERT_EQ(0, run.status) << run.messages;

  std::string transcript = import_testing::RunDovrelt(cd, work, config, "r:\n35.69\n35.61\n139.79\n139.66\nsurface\n\n");
  // The cell lengths in metres are the fourth line of the range check.
  std::vector<std::string> lines = Lines(transcript);
  size_t check = 0;
  while (check < lines.size() && lines[check] != "データ範囲チェック") ++check;
  ASSERT_LT(check + 4, lines.size()) << transcript;
  double dx = 0, dy = 0;
  std::istringstream(lines[check + 4]) >> dx >> dy;
  ASSERT_GT(dx, 50.0);
  ASSERT_GT(dy, 40.0);

  std::vector<MidCell> cells = ReadPair(work + "/surface");
  ASSERT_GT(cells.size(), 30000u);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const MidCell& c : cells) {
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  }
  // Each elevation is rounded to 0.1 m, so a difference over two cells is
  // off by up to 0.1 m; the printed slope and aspect by up to 0.05 degree.
  const double del = 0.1 / (2 * dx) + 1e-6, dem = 0.1 / (2 * dy) + 1e-6;
  const double dSlope = std::hypot(del, dem);
  int compared = 0, aspects = 0;
  for (const MidCell& c : cells) {
    // Cells on the window's edge take themselves for a missing neighbour.
    if (c.x < minX + 1e-6 || c.x > maxX - 1e-6 || c.y < minY + 1e-6 || c.y > maxY - 1e-6) continue;
    double lat = c.y - 0.5 / 2400, lon = c.x + 0.5 / 1600;
    double el = -SurfaceByLon(lat, lon) / 1600.0 / dx, em = -SurfaceByLat(lat, lon) / 2400.0 / dy;
    double gradient = std::hypot(el, em);
    double kei = std::atan(gradient) * kDegrees;
    double hou = std::fmod(std::atan2(el, em) * kDegrees + 360.0, 360.0);
    ASSERT_NEAR(el, c.el, del + 1e-10) << c.x << " " << c.y;
    ASSERT_NEAR(em, c.em, dem + 1e-10) << c.x << " " << c.y;
    ASSERT_NEAR(kei, c.kei, 0.05 + dSlope * kDegrees + 1e-9) << c.x << " " << c.y;
    ++compared;
    if (gradient > 0.05) {
      double off = std::fabs(hou - c.hou);
      off = std::min(off, 360.0 - off);
      ASSERT_LE(off, 0.05 + dSlope / gradient * kDegrees + 1e-9) << c.x << " " << c.y << " " << hou;
      ++aspects;
    }
  }
  EXPECT_GT(compared, 30000);
  EXPECT_GT(aspects, 25000);
}

// A plane given as a projected GeoTIFF (EPSG:6677, plane rectangular IX,
// 10 m cells) is warped to JGD2011 by GDAL and lands on the same cells as
// its geographic twin (EPSG:6668, 0.4" cells), and both give the plane at
// every written centre within the rounding (0.05 m) and the sampling bound
// of the area mean (the warped raster's cells taken as 0.5").
TEST(RasterImport, ProjectedRasterImportsLikeItsGeographicTwin) {
  ScratchFolder scratch;
  auto plane = [](double lat, double lon) { return 500.0 + 3000.0 * (lat - 35.70) + 2000.0 * (lon - 139.70); };
  std::string geographic = scratch / "geo.tif", projected = scratch / "plane9.tif";
  resample_testing::WriteTiff(geographic, 6668, 139.68, 35.72, 1 / 9000.0, -1 / 9000.0, 360, 360, plane);
  // The same ground in EPSG:6677 (metres from 36 N, 139 50 E: the twin
  // spans easting -13.9 to -10.3 km, northing -35.5 to -31.1 km), a little
  // larger than the twin.
  resample_testing::WriteTiff(projected, 6677, -14100.0, -30800.0, 10.0, -10.0, 400, 490, plane);
  std::string cdGeo = scratch / "cd-geo", cdProjected = scratch / "cd-projected";
  ImportRun a = RunImporter({cdGeo, geographic}), b = RunImporter({cdProjected, projected});
  ASSERT_EQ(0, a.status) << a.messages;
  ASSERT_EQ(0, b.status) << b.messages;
  EXPECT_NE(std::string::npos, b.messages.find("warped by GDAL to geographic coordinates, bilinear")) << b.messages;
  resample_testing::CentreCarrier carrier(false);
  int compared = 0;
  for (std::string code : {"533945", "533935"}) {
    std::vector<int> g = resample_testing::SheetTenths(cdGeo, code), p = resample_testing::SheetTenths(cdProjected, code);
    if (g.empty() || p.empty()) continue;
    for (int k = 1; k <= 200; ++k)
      for (int m = 1; m <= 200; ++m) {
        size_t at = static_cast<size_t>((k - 1) * 200 + (m - 1));
        if (g[at] == mesh_cd::kNoData || p[at] == mesh_cd::kNoData) continue;
        double lat, lon;
        carrier.Centre(code, k, m, lat, lon);
        // Cells at the edge of either raster are partly covered.
        if (lat < 35.681 || lat > 35.719 || lon < 139.681 || lon > 139.719) continue;
        ASSERT_NEAR(plane(lat, lon), g[at] / 10.0, 0.05 + resample_testing::SamplingBound(3000, 2000, 8, 8) + 1e-6)
            << code << " " << k << "," << m;
        ASSERT_NEAR(plane(lat, lon), p[at] / 10.0, 0.05 + resample_testing::SamplingBound(3000, 2000, 10, 10) + 1e-6)
            << code << " " << k << "," << m;
        ++compared;
      }
  }
  EXPECT_GT(compared, 2000);
}

// The row records (everything after the header record) of a sheet file.
std::string RowRecords(const std::string& file) {
  std::string bytes = ReadFileBytes(file);
  size_t header = bytes.find("\r\n");
  return header == std::string::npos ? "" : bytes.substr(header + 2);
}

TEST(RasterImport, SampleCdExportedToGeoTiffComesBackUnchanged) {
  ScratchFolder scratch;
  std::string sample = scratch / "sample", cd = scratch / "cd", tiff = scratch / "sample.tif";
  ASSERT_EQ(0, RunCommand({std::string(DOVRELT_BINARY_DIR) + "/make_sample_cd", sample}).status);
  const std::vector<std::string> codes = {"533934", "533935", "533936", "533944", "533945",
                                          "533946", "533954", "533955", "533956"};
  // One mosaic of the nine sheets through GDAL's JDEM driver, with the
  // sheets' "-9999" (read as -999.9 m) declared as no data.
  GDALAllRegister();
  CPLStringList sheets;
  for (const std::string& code : codes) sheets.AddString(SheetFile(sample, code).c_str());
  GDALDatasetH mosaic = GDALBuildVRT("", sheets.size(), nullptr, sheets.List(), nullptr, nullptr);
  ASSERT_NE(nullptr, mosaic);
  const char* translate[] = {"-of", "GTiff", "-a_nodata", "-999.9", nullptr};
  GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(translate), nullptr);
  GDALDatasetH out = GDALTranslate(tiff.c_str(), mosaic, options, nullptr);
  GDALTranslateOptionsFree(options);
  ASSERT_NE(nullptr, out);
  GDALClose(out);
  GDALClose(mosaic);

  ImportRun run = RunImporter({"--nearest", cd, tiff});
  ASSERT_EQ(0, run.status) << run.messages;
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    std::string rows = RowRecords(SheetFile(cd, code));
    EXPECT_EQ(200u * 1011u, rows.size());
    EXPECT_TRUE(rows == RowRecords(SheetFile(sample, code))) << "row records differ";
  }
  EXPECT_EQ(9u, Lines(ReadFileBytes(cd + "/zumei.csv")).size());
  EXPECT_EQ(std::string("533934,GTiff sample.tif"), Lines(ReadFileBytes(cd + "/zumei.csv"))[0]);
}

}  // namespace
}  // namespace dovrelt

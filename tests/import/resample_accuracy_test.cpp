// The importer's values against the surfaces they sample: a plane in every
// method and datum, a steep curved surface against its true cell means,
// the same mesh twice, DEM5A over DEM10B, northern Kyushu and Tokyo by the
// same operation, the same bytes on one thread and on eight, and hostile
// rasters beside a good file.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "import/dem_fixture.hpp"
#include "import/resample_fixture.hpp"
#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using import_testing::DemFixture;
using import_testing::ImportRun;
using import_testing::RunImporter;
using resample_testing::SheetTenths;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// A surface with its gradient (metres per degree) and its second
// derivatives (metres per square degree), as functions of JGD latitude and
// longitude.
struct Surface {
  double lat0, lon0;
  double h0, gLat, gLon, cLat, cLon;  // h0 + g·d + c·d²
  double At(double lat, double lon) const {
    double y = lat - lat0, x = lon - lon0;
    return h0 + gLat * y + gLon * x + cLat * y * y + cLon * x * x;
  }
  // The true mean over [s, n] × [w, e] in degrees.
  double Mean(double s, double n, double w, double e) const {
    auto square = [](double a, double b) { return (a * a + a * b + b * b) / 3; };
    double ys = s - lat0, yn = n - lat0, xw = w - lon0, xe = e - lon0;
    return h0 + gLat * (ys + yn) / 2 + gLon * (xw + xe) / 2 + cLat * square(ys, yn) + cLon * square(xw, xe);
  }
};

// A GSI mesh of `kind` ("DEM5A": third-order code, 225 × 150 cells of 0.2";
// "DEM10B": second-order code, 1125 × 750 of 0.4") sampling the surface at
// its cell centres, in two decimals as GSI writes them.
std::string MeshXml(const std::string& code, const std::string& kind, const Surface& surface,
                    const std::string& srs = "fguuid:jgd2011.bl") {
  DemFixture f;
  f.srsName = srs;
  f.mesh = code;
  auto digit = [&](size_t i) { return code[i] - '0'; };
  f.south = (digit(0) * 10 + digit(1)) / 1.5 + digit(4) / 12.0;
  f.west = 100 + digit(2) * 10 + digit(3) + digit(5) / 8.0;
  if (kind == "DEM5A") {
    f.type = "5mメッシュ（標高）";
    f.south += digit(6) / 120.0;
    f.west += digit(7) / 80.0;
    f.cols = 225, f.rows = 150;
    f.north = f.south + 1 / 120.0, f.east = f.west + 1 / 80.0;
  } else {
    f.cols = 1125, f.rows = 750;
    f.north = f.south + 1 / 12.0, f.east = f.west + 1 / 8.0;
  }
  char text[64];
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      double lat = f.north - (r + 0.5) * (f.north - f.south) / f.rows;
      double lon = f.west + (c + 0.5) * (f.east - f.west) / f.cols;
      std::snprintf(text, sizeof text, "地表面,%.2f", surface.At(lat, lon));
      f.tuples.push_back(text);
    }
  return f.Xml();
}

std::string MeshFileName(const std::string& code, const std::string& kind) {
  std::string name = "FG-GML-" + code.substr(0, 4) + "-" + code.substr(4, 2);
  if (code.size() > 6) name += "-" + code.substr(6, 2);
  return name + "-" + kind + "-20161001.xml";
}

class ResampleAccuracy : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  std::string Input(const std::string& name, const std::string& bytes) {
    std::string path = scratch_ / name;
    WriteFileBytes(path, bytes);
    return path;
  }
  // Every file of a CD folder, by its path inside the folder.
  std::map<std::string, std::string> Folder(const std::string& cd) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(cd))
      if (entry.is_regular_file()) files[fs::relative(entry.path(), cd).string()] = ReadFileBytes(entry.path());
    return files;
  }
};

struct Method {
  const char* option;
  // How far a cell may lie from the surface's mean over it, besides the
  // rounding to tenths and GSI's hundredths: s in units of 0.05".
  double (*bound)(const Surface&, double s);
};

const Method kMethods[] = {
    {"", [](const Surface& f, double s) {
       // The sampling bound of the area mean, and the midpoint rule's
       // f'' s² / 24 per source cell.
       double d = s / 72000.0;
       return resample_testing::SamplingBound(f.gLat, f.gLon, s, s) +
              (std::fabs(f.cLat) + std::fabs(f.cLon)) * d * d / 24 * 4;
     }},
    // The centres in a cell may sit up to half a source cell off its
    // middle; the nearest centre likewise.
    {"--centre-mean", [](const Surface& f, double s) { return (std::fabs(f.gLat) + std::fabs(f.gLon)) * s / 72000.0 / 2; }},
    {"--nearest", [](const Surface& f, double s) { return (std::fabs(f.gLat) + std::fabs(f.gLon)) * s / 72000.0 / 2; }},
};

// Compares every written cell well inside the mesh with the surface's mean
// over the cell (carried to the source datum); returns the cells compared.
int ExpectSurface(const std::string& cd, const std::string& sheetCode, const Surface& surface, bool keep,
                  double tolerance, double south, double north, double west, double east) {
  resample_testing::CentreCarrier carrier(keep);
  std::vector<int> tenths = SheetTenths(cd, sheetCode);
  if (tenths.empty()) return 0;
  int compared = 0;
  double worst = 0, total = 0;
  for (int k = 1; k <= 200; ++k)
    for (int m = 1; m <= 200; ++m) {
      int t = tenths[static_cast<size_t>((k - 1) * 200 + (m - 1))];
      if (t == mesh_cd::kNoData) continue;
      double lat, lon;
      carrier.Centre(sheetCode, k, m, lat, lon);
      double dLat = 0.5 / 2400, dLon = 0.5 / 1600;
      if (lat - dLat < south || lat + dLat > north || lon - dLon < west || lon + dLon > east) continue;
      double truth = surface.Mean(lat - dLat, lat + dLat, lon - dLon, lon + dLon);
      worst = std::max(worst, std::fabs(truth - t / 10.0));
      total += std::fabs(truth - t / 10.0);
      EXPECT_NEAR(truth, t / 10.0, tolerance) << sheetCode << " " << k << "," << m;
      if (std::fabs(truth - t / 10.0) > tolerance) return compared;
      ++compared;
    }
  if (compared > 0)
    std::printf("%s: %d cells, off the true cell mean by %.3f m on average, %.3f m at most (bound %.3f m)\n",
                sheetCode.c_str(), compared, total / compared, worst, tolerance);
  return compared;
}

// A plane over DEM5A mesh 53394545, in every method, kept and carried.
TEST_F(ResampleAccuracy, PlaneInEveryMethodAndDatum) {
  Surface plane{35.70, 139.68, 300.0, 8000.0, -5000.0, 0, 0};
  std::string xml = Input(MeshFileName("53394555", "DEM5A"), MeshXml("53394555", "DEM5A", plane));
  double south = 35.0 + 2 / 3.0 + 5 / 120.0, west = 139.625 + 5 / 80.0;
  for (const Method& method : kMethods)
    for (bool keep : {true, false}) {
      SCOPED_TRACE(std::string(method.option) + (keep ? " --keep-datum" : ""));
      std::string cd = scratch_ / ("cd" + std::string(method.option) + (keep ? "k" : "t"));
      std::vector<std::string> args;
      if (*method.option) args.push_back(method.option);
      if (keep) args.push_back("--keep-datum");
      args.push_back(cd);
      args.push_back(xml);
      ImportRun run = RunImporter(args);
      ASSERT_EQ(0, run.status) << run.messages;
      double tolerance = 0.05 + 0.005 + method.bound(plane, 4) + 1e-6;
      int compared = 0;
      for (const char* sheet : {"533945", "533946", "533955", "533956"})
        compared += ExpectSurface(cd, sheet, plane, keep, tolerance, south, south + 1 / 120.0, west, west + 1 / 80.0);
      EXPECT_GT(compared, 300);
    }
}

// A steep curved surface (about 37 degrees) sampled by DEM10B: the area
// mean stays within the stated bound of the true cell means.
TEST_F(ResampleAccuracy, CurvedSurfaceGivesTheTrueCellMeanWithinTheBound) {
  // Centred on the mesh: slopes of 0.45 and 0.33 bent by ±700 m.
  Surface hill{35.0 + 2 / 3.0 + 1 / 24.0, 139.625 + 1 / 16.0, 5000.0, 50000.0, 30000.0, -4.0e5, 3.0e5};
  std::string xml = Input(MeshFileName("533945", "DEM10B"), MeshXml("533945", "DEM10B", hill));
  std::string cd = scratch_ / "cd";
  ImportRun run = RunImporter({"--keep-datum", cd, xml});
  ASSERT_EQ(0, run.status) << run.messages;
  // The gradient over the mesh reaches |g| + 2 |c| × half its extent:
  // 0.75 north-south (37 degrees), 0.59 east-west.
  Surface steepest = hill;
  steepest.gLat = std::fabs(hill.gLat) + 2 * std::fabs(hill.cLat) / 24;
  steepest.gLon = std::fabs(hill.gLon) + 2 * std::fabs(hill.cLon) / 16;
  double tolerance = 0.05 + 0.005 + kMethods[0].bound(steepest, 8) + 1e-6;
  EXPECT_LT(tolerance, 0.55);
  double south = 35.0 + 2 / 3.0, west = 139.625;
  EXPECT_GT(ExpectSurface(cd, "533945", hill, true, tolerance, south, south + 1 / 12.0, west, west + 1 / 8.0), 39000);
}

// The same mesh given twice (as a file and in an archive) writes what it
// writes once; DEM5A over DEM10B gives the DEM5A value wherever it has one.
TEST_F(ResampleAccuracy, RepeatsCountOnceAndTheFinestSourceWins) {
  Surface low{35.70, 139.68, 100.0, 0, 0, 0, 0}, high{35.70, 139.68, 200.0, 0, 0, 0, 0};
  std::string dem10 = Input(MeshFileName("533945", "DEM10B"), MeshXml("533945", "DEM10B", low));
  std::string dem5 = Input(MeshFileName("53394555", "DEM5A"), MeshXml("53394555", "DEM5A", high));
  std::string pack = Input("pack.zip", import_testing::ZipBytes({{MeshFileName("53394555", "DEM5A"), ReadFileBytes(dem5)}}));
  std::string once = scratch_ / "once", twice = scratch_ / "twice";
  ImportRun a = RunImporter({"--keep-datum", once, dem10, dem5});
  ImportRun b = RunImporter({"--keep-datum", twice, dem10, dem5, pack, dem10});
  ASSERT_EQ(0, a.status) << a.messages;
  ASSERT_EQ(0, b.status) << b.messages;
  EXPECT_TRUE(Folder(once) == Folder(twice));
  EXPECT_NE(std::string::npos, b.messages.find("given before; counted once")) << b.messages;
  // Mesh 53394555 is sheet rows 81-100 (from the north) and columns 101-120
  // (20 × 20 cells); the rest of the sheet is DEM10B.
  std::vector<int> tenths = SheetTenths(once, "533945");
  ASSERT_EQ(40000u, tenths.size());
  for (int k = 1; k <= 200; ++k)
    for (int m = 1; m <= 200; ++m) {
      bool inFive = k >= 81 && k <= 100 && m >= 101 && m <= 120;
      ASSERT_EQ(inFive ? 2000 : 1000, tenths[static_cast<size_t>((k - 1) * 200 + m - 1)]) << k << "," << m;
    }
  EXPECT_NE(std::string::npos, a.messages.find("cells by source: DEM10B 39600, DEM5A 400")) << a.messages;
}

// Near Fukuoka (mesh 50303350, inside Korea's area of use) and near Tokyo,
// JGD2000 and JGD2011 input are carried by EPSG:15483 alike: the plane
// lands where that operation puts it.
TEST_F(ResampleAccuracy, KyushuAndTokyoShiftByTheSameOperation) {
  for (const std::string& code : {std::string("50303350"), std::string("53394555")}) {
    std::string sheet = code.substr(0, 6);
    auto digit = [&](size_t i) { return code[i] - '0'; };
    double south = (digit(0) * 10 + digit(1)) / 1.5 + digit(4) / 12.0 + digit(6) / 120.0;
    double west = 100 + digit(2) * 10 + digit(3) + digit(5) / 8.0 + digit(7) / 80.0;
    Surface plane{south, west, 300.0, 8000.0, -5000.0, 0, 0};
    std::map<std::string, std::string> first;
    for (const char* srs : {"fguuid:jgd2000.bl", "fguuid:jgd2011.bl"}) {
      SCOPED_TRACE(code + " " + srs);
      std::string cd = scratch_ / (code + srs);
      ImportRun run = RunImporter({cd, Input(code + ".xml", MeshXml(code, "DEM5A", plane, srs))});
      ASSERT_EQ(0, run.status) << run.messages;
      EXPECT_NE(std::string::npos, run.messages.find("EPSG:15483")) << run.messages;
      int compared = 0;
      for (int dq = -1; dq <= 1; ++dq)
        for (int dv = -1; dv <= 1; ++dv) {
          mesh_cd::Sheet s = *mesh_cd::ParseCode(sheet);
          s.lat += dq, s.lon += dv;
          compared += ExpectSurface(cd, s.Code(), plane, false, 0.05 + 0.005 + kMethods[0].bound(plane, 4) + 1e-6,
                                    south, south + 1 / 120.0, west, west + 1 / 80.0);
        }
      EXPECT_GT(compared, 300);
      std::map<std::string, std::string> files = Folder(cd);
      if (first.empty()) first = files;
      else EXPECT_TRUE(first == files) << "JGD2000 and JGD2011 differ";
    }
  }
}

// One thread or eight: the same folder, byte for byte.
TEST_F(ResampleAccuracy, AnyNumberOfJobsWritesTheSameBytes) {
  Surface hill{35.70, 139.68, 1500.0, 60000.0, 50000.0, -4.0e5, 3.0e5};
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* code : {"53394555", "53394556", "53394565", "53394566", "53394599"})
    entries.emplace_back(MeshFileName(code, "DEM5A"), MeshXml(code, "DEM5A", hill));
  std::string pack = Input("pack.zip", import_testing::ZipBytes(entries));
  std::string tiff = scratch_ / "hill.tif";
  resample_testing::WriteTiff(tiff, 6668, 139.70, 35.75, 1 / 9000.0, -1 / 9000.0, 300, 200,
                              [&](double lat, double lon) { return hill.At(lat, lon); });
  std::map<std::string, std::string> one;
  for (const char* jobs : {"1", "8"}) {
    std::string cd = scratch_ / (std::string("cd") + jobs);
    ImportRun run = RunImporter({"--jobs", jobs, cd, pack, tiff});
    ASSERT_EQ(0, run.status) << run.messages;
    if (one.empty()) one = Folder(cd);
    else EXPECT_TRUE(one == Folder(cd)) << "--jobs 8 wrote other bytes";
  }
  EXPECT_GE(one.size(), 3u);
}

// Rasters that declare more than they hold, each named and skipped or read
// in bounded memory, and the good file after them imported: a sparse
// 100000² GeoTIFF (over the cap), a sparse 60000² one with one block of
// data (read strip by strip, empty strips passed over), a 1 × 1 raster over
// a whole first-order mesh with --nearest, and one of infinities and
// heights out of any range.
TEST_F(ResampleAccuracy, HostileRastersAreSkippedOrBoundedAndTheGoodFileGoesIn) {
  GDALAllRegister();
  auto create = [&](const std::string& name, int cols, int rows, double x0, double y0, double step,
                    const char* const* options) {
    std::string path = scratch_ / name;
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), cols, rows, 1, GDT_Float64,
                                const_cast<char**>(options));
    EXPECT_NE(nullptr, d);
    double gt[6] = {x0, step, 0, y0, 0, -step};
    GDALSetGeoTransform(d, gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 6668);
    GDALSetSpatialRef(d, srs);
    OSRDestroySpatialReference(srs);
    return std::make_pair(path, d);
  };
  const char* sparse[] = {"TILED=YES", "SPARSE_OK=TRUE", "BIGTIFF=YES", nullptr};
  auto [giant, giantSet] = create("giant.tif", 100000, 100000, 128.0, 45.0, 1 / 3600.0, sparse);
  GDALClose(giantSet);
  auto [large, largeSet] = create("large.tif", 60000, 60000, 130.0, 40.0, 1 / 9000.0, sparse);
  GDALSetRasterNoDataValue(GDALGetRasterBand(largeSet, 1), -9999);
  std::vector<double> block(256 * 256, 42.0);
  EXPECT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(largeSet, 1), GF_Write, 30000, 30000, 256, 256, block.data(), 256,
                                  256, GDT_Float64, 0, 0));
  GDALClose(largeSet);
  auto [one, oneSet] = create("one.tif", 1, 1, 138.0, 36.0, 2 / 3.0, nullptr);
  double value = 12.3;
  EXPECT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(oneSet, 1), GF_Write, 0, 0, 1, 1, &value, 1, 1, GDT_Float64, 0, 0));
  GDALClose(oneSet);
  auto [wild, wildSet] = create("wild.tif", 4, 1, 139.70, 35.70, 1 / 1600.0, nullptr);
  double wildValues[4] = {INFINITY, -INFINITY, 3e8, -1e300};
  EXPECT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(wildSet, 1), GF_Write, 0, 0, 4, 1, wildValues, 4, 1, GDT_Float64, 0, 0));
  GDALClose(wildSet);
  Surface flat{35.70, 139.68, 100.0, 0, 0, 0, 0};
  std::string good = Input(MeshFileName("53394555", "DEM5A"), MeshXml("53394555", "DEM5A", flat));

  std::string cd = scratch_ / "cd";
  ImportRun run = RunImporter({"--nearest", cd, giant, large, one, wild, good});
  ASSERT_EQ(0, run.status) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find(giant + ": the raster declares 100000 x 100000 cells")) << run.messages;
  EXPECT_NE(std::string::npos, run.messages.find("wild.tif: 0 50 m cells given")) << run.messages;
  EXPECT_EQ(1000, SheetTenths(cd, "533945")[static_cast<size_t>(90 * 200 + 110)]);  // the good mesh
  // The 1 × 1 raster fills the sheets under it; the block of 42 m of the
  // large raster (0.4" cells 30000 to 30255 from 40 N, 130 E) gives its
  // cells, the empty rest of it none.
  std::string index = ReadFileBytes(cd + "/zumei.csv");
  EXPECT_NE(std::string::npos, index.find("533800,GTiff one.tif")) << index;
  EXPECT_NE(std::string::npos, index.find("GTiff large.tif")) << index;
  EXPECT_LT(std::count(index.begin(), index.end(), '\n'), 70);
  size_t peak = run.messages.find("peak memory ");
  ASSERT_NE(std::string::npos, peak) << run.messages;
  long mib = std::stol(run.messages.substr(peak + 12));
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(mib, 1024);  // the sanitizer's shadow memory on top
#else
  EXPECT_LT(mib, 200);
#endif
}

// A TKY2JGD grid named by --tky2jgd (or DOVRELT_TKY2JGD) is what carries
// the datum, and the summary says so: with a grid of no shift at all the
// sheets are those of --keep-datum, where EPSG:15483 would move them 11".
TEST_F(ResampleAccuracy, Tky2jgdGridIsUsedWhenNamed) {
  GDALAllRegister();
  std::string grid = scratch_ / "zero.gsb";
  GDALDriverH ntv2 = GDALGetDriverByName("NTv2");
  ASSERT_NE(nullptr, ntv2);
  GDALDatasetH d = GDALCreate(ntv2, grid.c_str(), 81, 61, 4, GDT_Float32, nullptr);
  ASSERT_NE(nullptr, d);
  double gt[6] = {135.0, 0.125, 0, 38.0, 0, -0.125};  // 135-145 E, 30.5-38 N
  GDALSetGeoTransform(d, gt);
  std::vector<float> zeros(81 * 61, 0.0f);
  for (int b = 1; b <= 4; ++b)
    ASSERT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(d, b), GF_Write, 0, 0, 81, 61, zeros.data(), 81, 61, GDT_Float32, 0, 0));
  GDALClose(d);

  Surface plane{35.70, 139.68, 300.0, 8000.0, -5000.0, 0, 0};
  std::string xml = Input(MeshFileName("53394555", "DEM5A"), MeshXml("53394555", "DEM5A", plane));
  std::string kept = scratch_ / "kept", byOption = scratch_ / "option", byEnvironment = scratch_ / "environment";
  ImportRun a = RunImporter({"--keep-datum", kept, xml});
  ImportRun b = RunImporter({"--tky2jgd", grid, byOption, xml});
  ImportRun c;
  {
    testing_support::ScopedEnvironment named("DOVRELT_TKY2JGD", grid);
    c = RunImporter({byEnvironment, xml});
  }
  ASSERT_EQ(0, a.status) << a.messages;
  ASSERT_EQ(0, b.status) << b.messages;
  ASSERT_EQ(0, c.status) << c.messages;
  EXPECT_NE(std::string::npos, b.messages.find("by the TKY2JGD grid " + grid)) << b.messages;
  EXPECT_NE(std::string::npos, c.messages.find("by the TKY2JGD grid " + grid)) << c.messages;
  EXPECT_EQ(SheetTenths(kept, "533945"), SheetTenths(byOption, "533945"));
  EXPECT_EQ(SheetTenths(kept, "533945"), SheetTenths(byEnvironment, "533945"));
  // GSI's own TKY2JGD.par, here one of no shift over sheet 533945.
  std::string par = scratch_ / "TKY2JGD.par", byPar = scratch_ / "par";
  std::string text = "JGD2000-TokyoDatum Ver.2.1.2\r\nMeshCode   dB(sec)   dL(sec)\r\n";
  for (int r = 0; r <= 9; ++r)
    for (int s = 0; s <= 9; ++s) text += "533945" + std::to_string(r) + std::to_string(s) + "   0.00000   0.00000\r\n";
  WriteFileBytes(par, text);
  ImportRun fromPar = RunImporter({"--tky2jgd", par, byPar, xml});
  ASSERT_EQ(0, fromPar.status) << fromPar.messages;
  EXPECT_NE(std::string::npos, fromPar.messages.find("by the TKY2JGD grid " + par)) << fromPar.messages;
  EXPECT_EQ(SheetTenths(kept, "533945"), SheetTenths(byPar, "533945"));
  ImportRun missing = RunImporter({"--tky2jgd", scratch_ / "none.gsb", scratch_ / "none", xml});
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.messages.find("none.gsb: not a readable file")) << missing.messages;
}

// An entry of an archive given on the command line (read by its own task)
// that is damaged is reported as damaged, and one declaring more than the
// limit is refused unread; neither gives a cell: the folder is the one of
// the sound entry alone.
TEST_F(ResampleAccuracy, DamagedEntryOfAnArchiveGivesNothing) {
  Surface flat{35.70, 139.68, 100.0, 0, 0, 0, 0}, other{35.70, 139.68, 400.0, 0, 0, 0, 0};
  std::string good = MeshXml("53394555", "DEM5A", flat), bad = MeshXml("53394556", "DEM5A", other);
  std::string damaged = import_testing::ZipBytes({{"good.xml", good}, {"bad.xml", bad}, {"huge.xml", bad}});
  // A byte in the middle of the second entry's deflated data.
  size_t second = damaged.find("bad.xml");
  ASSERT_NE(std::string::npos, second);
  damaged[second + 7 + 200] = static_cast<char>(damaged[second + 7 + 200] ^ 0x55);
  // The third declares 512 MiB in the central directory (the uncompressed
  // size, 24 bytes into its record).
  size_t central = damaged.rfind("PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  ASSERT_EQ("huge.xml", damaged.substr(central + 46, 8));
  const char size[4] = {0, 0, 0, 0x20};
  damaged.replace(central + 24, 4, size, 4);
  std::string alone = scratch_ / "alone", both = scratch_ / "both";
  ImportRun a = RunImporter({alone, Input("good.xml", good)});
  ImportRun b = RunImporter({both, Input("pack.zip", damaged)});
  ASSERT_EQ(0, a.status) << a.messages;
  ASSERT_EQ(0, b.status) << b.messages;
  EXPECT_NE(std::string::npos, b.messages.find("pack.zip/bad.xml: damaged archive entry")) << b.messages;
  EXPECT_NE(std::string::npos,
            b.messages.find("pack.zip/huge.xml: entry of 536870912 bytes, more than the limit of 256 MiB for an XML file"))
      << b.messages;
  EXPECT_EQ(SheetTenths(alone, "533945"), SheetTenths(both, "533945"));
}

}  // namespace
}  // namespace dovrelt

// Raster reading with the GDAL C API: the declared size checked against the
// caps first, a projected raster warped through a virtual raster, then the
// band read strip by strip as Float64.
#include "tools/import/raster_source.hpp"

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace dovrelt::import {

namespace {

// GDAL's C handles are plain void pointers, so this deleter lets a unique_ptr<void> close the
// dataset on every return and throw.
struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

struct SrsDeleter {
  void operator()(void* srs) const { OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(srs)); }
};

// The value a warped raster marks outside its source with.
constexpr double kWarpNoData = -99999.0;

// Gives an empty string when the export fails. GDAL allocates the text, so it is copied out and
// released with CPLFree, which accepts null.
std::string Wkt(OGRSpatialReferenceH srs) {
  char* wkt = nullptr;
  const char* options[] = {"FORMAT=WKT2_2019", nullptr};
  std::string text;
  if (OSRExportToWktEx(srs, &wkt, options) == OGRERR_NONE && wkt != nullptr) text = wkt;
  CPLFree(wkt);
  return text;
}

// A virtual raster of `dataset` in the geographic system of its datum.
Dataset WarpToGeographic(GDALDatasetH dataset, OGRSpatialReferenceH srs, const std::string& label) {
  // The clone is a new object owned here, unlike the reference from GDALGetSpatialRef, which
  // belongs to its dataset.
  std::unique_ptr<void, SrsDeleter> geographic(OSRCloneGeogCS(srs));
  if (!geographic) throw ImportError(label + ": its coordinate system has no geographic base");
  std::string wkt = Wkt(static_cast<OGRSpatialReferenceH>(geographic.get()));
  char noData[32];
  std::snprintf(noData, sizeof noData, "%.0f", kWarpNoData);
  // An error threshold of 0 makes GDAL transform each cell exactly instead of interpolating
  // positions. Float64 output can hold the no-data mark whatever the source type, a byte raster
  // included.
  const char* args[] = {"-of", "VRT", "-t_srs", wkt.c_str(), "-r", "bilinear", "-et", "0", "-dstnodata", noData,
                        "-ot", "Float64", nullptr};
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(args), nullptr);
  int failed = 0;
  GDALDatasetH sources[] = {dataset};
  // A virtual raster needs no file name, and its cells are computed only when the band is read.
  GDALDatasetH warped = GDALWarp("", nullptr, 1, sources, options, &failed);
  GDALWarpAppOptionsFree(options);
  if (warped == nullptr || failed) throw ImportError(label + ": GDAL cannot warp it: " + CPLGetLastErrorMsg());
  return Dataset(warped);
}

}  // namespace

bool IsRaster(const std::string& path) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
  CPLPopErrorHandler();
  return driver != nullptr;
}

RasterReading ReadRaster(const std::string& path, const std::string& label,
                         const std::function<bool(const std::string&)>& claim,
                         const std::function<void(const SourceGrid&)>& strip,
                         const std::function<void(int)>& progress) {
  // The quiet handler stops GDAL from printing, but the last error is still recorded for the
  // message below.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  Dataset original(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  CPLPopErrorHandler();
  if (!original) throw ImportError(label + ": GDAL cannot open it: " + CPLGetLastErrorMsg());
  // Runs on the source and again on a warped raster. The width test comes first and the counts are
  // 64-bit, so the product cannot overflow. Exactly 65536 x 65536 cells still passes.
  auto checkSize = [&](GDALDatasetH d) {
    int64_t cols = GDALGetRasterXSize(d), rows = GDALGetRasterYSize(d);
    if (rows <= 0 || cols <= 0 || GDALGetRasterCount(d) < 1) throw ImportError(label + ": the raster has no cells");
    if (cols > kWidestRaster || rows * cols > kMostRasterCells)
      throw ImportError(label + ": the raster declares " + std::to_string(cols) + " x " + std::to_string(rows) +
                        " cells, more than the importer takes (" + std::to_string(kWidestRaster) + " wide, " +
                        std::to_string(kMostRasterCells) + " cells)");
  };
  checkSize(original.get());
  OGRSpatialReferenceH srs = GDALGetSpatialRef(original.get());
  if (srs == nullptr) throw ImportError(label + ": the raster has no coordinate system");
  RasterReading reading;
  // Declared after the original so that it is closed first: the virtual raster draws its cells
  // from the original.
  Dataset warped;
  GDALDatasetH dataset = original.get();
  double given[6];
  // Terms 2 and 4 of the geotransform are the rotation. A raster without a geotransform counts as
  // unrotated here; if it is also geographic, it is refused further down.
  bool rotated = GDALGetGeoTransform(dataset, given) == CE_None && (given[2] != 0.0 || given[4] != 0.0);
  if (!OSRIsGeographic(srs) || rotated) {
    warped = WarpToGeographic(dataset, srs, label);
    dataset = warped.get();
    reading.warped = "warped by GDAL to geographic coordinates, bilinear";
    // GDAL chooses the size of the warped raster, so it can exceed the caps even when the source
    // did not.
    checkSize(dataset);
    srs = GDALGetSpatialRef(dataset);
    if (srs == nullptr || !OSRIsGeographic(srs)) throw ImportError(label + ": the warped raster is not geographic");
  }
  double gt[6];
  if (GDALGetGeoTransform(dataset, gt) != CE_None) throw ImportError(label + ": the raster has no georeferencing");
  if (gt[2] != 0.0 || gt[4] != 0.0) throw ImportError(label + ": the raster is rotated");
  std::string crs = Wkt(srs);
  if (crs.empty()) throw ImportError(label + ": the coordinate system cannot be written as WKT");

  // One grid serves all strips: only its rows, origin latitude and values change, so the callback
  // must finish with it before returning.
  SourceGrid grid;
  // Geographic rasters count their axes as longitude and latitude (GDAL's
  // traditional order), whatever order the coordinate system declares.
  grid.crs = crs;
  grid.label = label;
  // Taken from the original, since a warped dataset would report the virtual driver and the JDEM
  // test below would miss.
  grid.kind = GDALGetDriverShortName(GDALGetDatasetDriver(original.get()));
  grid.id = std::filesystem::path(path).filename().string();
  grid.cols = GDALGetRasterXSize(dataset);
  grid.lonStep = gt[1];
  grid.latStep = gt[5];
  grid.originLon = gt[0];
  const int rows = GDALGetRasterYSize(dataset);
  {
    // 17 significant digits tell any two different doubles apart. The identity holds the file name
    // without its folder and no cell values, so it is known before any cell is read.
    char text[160];
    std::snprintf(text, sizeof text, "|%d|%d|%.17g|%.17g|%.17g|%.17g", grid.cols, rows, gt[0], gt[1], gt[3], gt[5]);
    reading.identity = grid.kind + "|" + grid.id + text + (reading.warped.empty() ? "" : "|warped");
  }
  if (!claim(reading.identity)) return reading;

  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  int hasNoData = 0;
  const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
  // Asked of the original band, because a warped one is Float64 whatever its source.
  const bool single = GDALGetRasterDataType(GDALGetRasterBand(original.get(), 1)) == GDT_Float32;
  // The JDEM driver gives a CD's "-9999" as -999.9 m and declares no value for it.
  const double lowest = grid.kind == "JDEM" ? -999.85 : -9998.5;
  int blockCols = 0, blockRows = 0;
  GDALGetBlockSize(band, &blockCols, &blockRows);
  // At 4000 columns, 1048576 / 4000 gives 262 rows; with blocks 256 rows high the next lines cut
  // that to 256, so no block is split between strips. Blocks taller than the strip leave it
  // unchanged.
  int64_t fit = std::max<int64_t>(1, kStripCells / grid.cols);
  int stripRows = static_cast<int>(std::min<int64_t>(rows, fit));
  if (blockRows > 0 && stripRows > blockRows) stripRows = stripRows / blockRows * blockRows;
  grid.values.reserve(static_cast<size_t>(stripRows) * static_cast<size_t>(grid.cols));
  auto lastReport = std::chrono::steady_clock::now();
  for (int row0 = 0; row0 < rows; row0 += stripRows) {
    int n = std::min(stripRows, rows - row0);
    // A sparse file's empty blocks are not read at all.
    double percent = 0;
    // Drivers that cannot tell report data as well, so their strips are read.
    int status = GDALGetDataCoverageStatus(band, 0, row0, grid.cols, n, 0, &percent);
    if (status & GDAL_DATA_COVERAGE_STATUS_EMPTY && !(status & GDAL_DATA_COVERAGE_STATUS_DATA)) continue;
    grid.rows = n;
    // Counted from the top edge each time, so rounding does not build up: from 36 with a step of
    // -0.001, row 256 starts at 35.744.
    grid.originLat = gt[3] + row0 * gt[5];
    grid.values.resize(static_cast<size_t>(n) * static_cast<size_t>(grid.cols));
    if (GDALRasterIO(band, GF_Read, 0, row0, grid.cols, n, grid.values.data(), grid.cols, n, GDT_Float64, 0, 0) !=
        CE_None)
      throw ImportError(label + ": read error: " + CPLGetLastErrorMsg());
    bool any = false;
    for (double& v : grid.values) {
      // These tests are in metres, so they must come before the scaling to hundredths.
      if (std::isnan(v) || (hasNoData && v == noData) || v <= lowest || !std::isfinite(v)) {
        v = SourceGrid::NoData();
        continue;
      }
      v *= 100;
      // A Float32 cell within its own precision of a whole centimetre is
      // that centimetre: 123.45 stored as 123.4499969 is 123.45.
      if (single) {
        double whole = std::nearbyint(v);
        // 123.4499969 m becomes 12344.99969, which is 0.0003 from 12345 and within the tolerance
        // of about 0.0015, so it snaps; 12344.9 would stay.
        if (std::fabs(v - whole) <= std::fabs(v) * 0x1p-23) v = whole;
      }
      any = true;
    }
    // A strip without a single valid cell is not handed on.
    if (any) strip(grid);
    auto now = std::chrono::steady_clock::now();
    // Reports come at least two seconds apart, so a quick read gives none and 100 may never be
    // reported.
    if (now - lastReport > std::chrono::seconds(2)) {
      progress(static_cast<int>(100.0 * (row0 + n) / rows));
      lastReport = now;
    }
  }
  return reading;
}

}  // namespace dovrelt::import

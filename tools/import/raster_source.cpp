// Raster reading with the GDAL C API.
#include "tools/import/raster_source.hpp"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace dovrelt::import {

namespace {

struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

Dataset Open(const std::string& path) {
  return Dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

}  // namespace

bool IsRaster(const std::string& path) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
  CPLPopErrorHandler();
  return driver != nullptr;
}

SourceGrid ReadRaster(const std::string& path, const std::string& label) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  Dataset dataset = Open(path);
  CPLPopErrorHandler();
  if (!dataset) throw ImportError(label + ": GDAL cannot open it: " + CPLGetLastErrorMsg());
  double gt[6];
  if (GDALGetGeoTransform(dataset.get(), gt) != CE_None)
    throw ImportError(label + ": the raster has no georeferencing");
  if (gt[2] != 0.0 || gt[4] != 0.0) throw ImportError(label + ": the raster is rotated");
  OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset.get());
  if (srs == nullptr) throw ImportError(label + ": the raster has no coordinate system");
  if (!OSRIsGeographic(srs)) throw ImportError(label + ": the raster is not in geographic coordinates");
  char* wkt = nullptr;
  const char* options[] = {"FORMAT=WKT2_2019", nullptr};
  if (OSRExportToWktEx(srs, &wkt, options) != OGRERR_NONE || wkt == nullptr)
    throw ImportError(label + ": the coordinate system cannot be written as WKT");
  SourceGrid grid;
  grid.crs = wkt;
  CPLFree(wkt);
  // Geographic rasters count their axes as longitude and latitude (GDAL's
  // traditional order), whatever order the coordinate system declares.
  grid.label = label;
  grid.kind = GDALGetDriverShortName(GDALGetDatasetDriver(dataset.get()));
  grid.id = std::filesystem::path(path).filename().string();
  grid.cols = GDALGetRasterXSize(dataset.get());
  grid.rows = GDALGetRasterYSize(dataset.get());
  grid.originLon = gt[0];
  grid.lonStep = gt[1];
  grid.originLat = gt[3];
  grid.latStep = gt[5];
  if (grid.rows <= 0 || grid.cols <= 0 || GDALGetRasterCount(dataset.get()) < 1)
    throw ImportError(label + ": the raster has no cells");
  GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
  int hasNoData = 0;
  double noData = GDALGetRasterNoDataValue(band, &hasNoData);
  double noDataAsRead = noData;
  grid.values.resize(static_cast<size_t>(grid.rows) * grid.cols);
  if (GDALRasterIO(band, GF_Read, 0, 0, grid.cols, grid.rows, grid.values.data(), grid.cols, grid.rows, GDT_Float64,
                   0, 0) != CE_None)
    throw ImportError(label + ": read error: " + CPLGetLastErrorMsg());
  // The JDEM driver gives a CD's "-9999" as -999.9 m and declares no value for it.
  double lowest = grid.kind == "JDEM" ? -999.85 : -9998.5;
  for (double& v : grid.values)
    v = std::isnan(v) || (hasNoData && v == noDataAsRead) || v <= lowest ? SourceGrid::NoData() : v * 100;
  return grid;
}

}  // namespace dovrelt::import

// Fixtures for the resampling tests: a plane and a curved surface given as
// functions of JGD2011 latitude and longitude, written as GeoTIFFs in any
// system or as GSI XML; the tenths of an imported sheet; and the Tokyo
// datum's cell centres carried to JGD2000 by EPSG:15483 straight through
// PROJ, as an independent way to where each written cell should be.
#pragma once

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "import/dem_fixture.hpp"
#include "support/scratch_folder.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace dovrelt::resample_testing {

using Surface = std::function<double(double lat, double lon)>;  // metres

// A Float64 GeoTIFF in EPSG `epsg` of `cols` × `rows` cells from the
// north-west corner (x0, y0) with steps (sx, sy) in the system's units;
// each cell is the surface at its centre carried to JGD2011.
inline void WriteTiff(const std::string& path, int epsg, double x0, double y0, double sx, double sy, int cols,
                      int rows, const Surface& surface, GDALDataType type = GDT_Float64) {
  GDALAllRegister();
  GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), cols, rows, 1, type, nullptr);
  ASSERT_NE(nullptr, dataset);
  double gt[6] = {x0, sx, 0.0, y0, 0.0, sy};
  GDALSetGeoTransform(dataset, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr), geo = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, epsg);
  OSRImportFromEPSG(geo, 6668);
  OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(geo, OAMS_TRADITIONAL_GIS_ORDER);
  GDALSetSpatialRef(dataset, srs);
  OGRCoordinateTransformationH toGeo = OCTNewCoordinateTransformation(srs, geo);
  std::vector<double> x(static_cast<size_t>(cols)), y(static_cast<size_t>(cols)), row(static_cast<size_t>(cols));
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  GDALSetRasterNoDataValue(band, -9999);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) x[static_cast<size_t>(c)] = x0 + (c + 0.5) * sx, y[static_cast<size_t>(c)] = y0 + (r + 0.5) * sy;
    OCTTransform(toGeo, cols, x.data(), y.data(), nullptr);
    for (int c = 0; c < cols; ++c) row[static_cast<size_t>(c)] = surface(y[static_cast<size_t>(c)], x[static_cast<size_t>(c)]);
    ASSERT_EQ(CE_None, GDALRasterIO(band, GF_Write, 0, r, cols, 1, row.data(), cols, 1, GDT_Float64, 0, 0));
  }
  OCTDestroyCoordinateTransformation(toGeo);
  OSRDestroySpatialReference(srs);
  OSRDestroySpatialReference(geo);
  GDALClose(dataset);
}

// How far the area mean of a surface sampled at source cell centres (cells
// of sLat × sLon units of 0.05") can lie from the true mean over a 50 m cell
// (30 × 45 units), for gradients gLat, gLon in metres per degree: a partly
// covered source cell at each end of the cell shifts the weighted centre by
// up to s² / (8 × the cell's side).
inline double SamplingBound(double gLat, double gLon, double sLat, double sLon) {
  return std::fabs(gLat) / 72000.0 * sLat * sLat / (8 * 30.0) + std::fabs(gLon) / 72000.0 * sLon * sLon / (8 * 45.0);
}

using import_testing::SheetTenths;

// Cell centres of the Tokyo datum carried to JGD2000 (EPSG:15483), or kept.
class CentreCarrier {
 public:
  explicit CentreCarrier(bool keep) : keep_(keep) {
    if (keep) return;
    PJ* op = proj_create(context_, "urn:ogc:def:coordinateOperation:EPSG::15483");
    if (op == nullptr) return;
    op_ = proj_normalize_for_visualization(context_, op);
    proj_destroy(op);
  }
  ~CentreCarrier() {
    if (op_) proj_destroy(op_);
    proj_context_destroy(context_);
  }
  // The centre of cell (k, m) (row 1 north) of `code` in the source datum.
  void Centre(const std::string& code, int k, int m, double& lat, double& lon) const {
    mesh_cd::Sheet sheet = *mesh_cd::ParseCode(code);
    lat = sheet.SouthSeconds() / 3600.0 + (mesh_cd::kCellsPerSide - k + 0.5) / 2400.0;
    lon = sheet.WestSeconds() / 3600.0 + (m - 0.5) / 1600.0;
    if (keep_) return;
    if (op_ == nullptr) {
      ADD_FAILURE() << "PROJ has no EPSG:15483";
      return;
    }
    PJ_COORD c = proj_trans(op_, PJ_FWD, proj_coord(lon, lat, 0, 0));
    lon = c.xy.x, lat = c.xy.y;
  }

 private:
  bool keep_;
  PJ_CONTEXT* context_ = proj_context_create();
  PJ* op_ = nullptr;
};

}  // namespace dovrelt::resample_testing

// Rasters through GDAL: any raster GDAL reads, band 1, read in strips of
// rows so that memory stays bounded whatever the raster's size. A raster in
// geographic coordinates is read as it is; one in a projected (or any
// other non-geographic) system, or a rotated one, is first warped by GDAL
// to the geographic system of its own datum, with bilinear resampling at
// about its own resolution, in a virtual raster read the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

// A raster declaring more cells than this, or wider than kWidestRaster, is
// refused before anything is allocated; a strip holds at most
// kStripCells cells (rows × 8 bytes).
constexpr int64_t kMostRasterCells = int64_t{1} << 32;
constexpr int kWidestRaster = 1 << 20;
constexpr int64_t kStripCells = int64_t{1} << 20;

// Whether GDAL recognises the file as a raster.
bool IsRaster(const std::string& path);

struct RasterReading {
  std::string identity;   // kind, file name, size and georeferencing
  std::string warped;     // how it was warped; empty when it was not
};

// Reads band 1 strip by strip: `claim` is asked first with the raster's
// identity (false: a repeat, nothing read); then `strip` receives each
// strip with values in hundredths of a metre (NaN: no data: the band's
// no-data value, NaN, -9999 and below); `progress` gets the per cent read
// now and then. Throws an ImportError naming the file when it cannot be
// read or placed.
RasterReading ReadRaster(const std::string& path, const std::string& label,
                         const std::function<bool(const std::string& identity)>& claim,
                         const std::function<void(const SourceGrid&)>& strip,
                         const std::function<void(int percent)>& progress);

}  // namespace dovrelt::import

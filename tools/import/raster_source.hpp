// Rasters through GDAL: any raster GDAL reads whose georeferencing is in
// geographic coordinates (GeoTIFF and the rest), first band.
#pragma once

#include <string>

#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

// Whether GDAL recognises the file as a raster.
bool IsRaster(const std::string& path);

// Reads band 1; cells equal to the band's no-data value, NaN, or -9999 and
// below have no data. Throws an ImportError naming the file when it is not
// a north-up raster in geographic coordinates.
SourceGrid ReadRaster(const std::string& path, const std::string& label);

}  // namespace dovrelt::import

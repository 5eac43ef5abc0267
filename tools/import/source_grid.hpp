// A source grid: one elevation model read from a file (a GSI DEM mesh or a
// raster), as cells of a regular latitude/longitude grid in its own datum.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace dovrelt::import {

// A file that cannot be read: the message names the file and, where there
// is one, the line.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SourceGrid {
  std::string label;    // where it came from, for messages ("a.zip/b.xml")
  std::string kind;     // "DEM5A", "DEM10B", "GTiff", ...
  std::string id;       // mesh code of a GSI mesh, file name of a raster
  std::string crs;      // anything OGRSpatialReference::SetFromUserInput takes
  // Cell (row r, column c) spans latitude originLat + r × latStep to
  // originLat + (r + 1) × latStep and longitude likewise, in degrees.
  double originLat = 0, originLon = 0, latStep = 0, lonStep = 0;
  int rows = 0, cols = 0;
  // Elevations in hundredths of a metre, rows × cols, row 0 first; NaN: no
  // data. GSI's two-decimal text is exact in this unit; rasters give metres
  // × 100.
  std::vector<double> values;

  double At(int r, int c) const { return values[static_cast<size_t>(r) * cols + c]; }
  static double NoData() { return std::nan(""); }
};

}  // namespace dovrelt::import

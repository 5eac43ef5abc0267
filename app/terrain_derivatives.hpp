// Terrain derivatives: the ground size of a cell, and slope, aspect and
// Laplacian of one cell from its four direct neighbours.
// Both are pure functions of their inputs. Every step is evaluated in
// `Extended`, stored to its variable's kind and checked (`CheckFloatStatus`),
// so the results are the bits the run writes, not merely close to them.
// A failing check raises the floating error (5, 11 or 6); with the spacing of
// any latitude on the CD and a grid of finite elevations none can fail.
#pragma once

#include <cstdint>

#include "app/elevation_grid.hpp"

namespace dovrelt {

// Ground length of one cell in metres at the mean latitude of the data:
// `dx` east-west (2.25 seconds of arc), `dy` north-south (1.5 seconds).
struct CellSpacing {
  double dx = 0;
  double dy = 0;
};

// What the ".mid" row of a cell holds.
struct CellValues {
  float h = 0;       // elevation in metres
  double e_l = 0;    // (west - east) / (2 dx): positive when the ground falls to the east
  double e_m = 0;    // (south - north) / (2 dy): positive when the ground falls to the north
  double kei = 0;    // slope in degrees, 0 to below 90
  double hou = 0;    // aspect: degrees clockwise from north towards which the ground falls
  double lap = 0;    // mean of the four neighbours minus the cell, in metres
};

// The spacing at the mean of `latmin` and `latmax` (degrees).
CellSpacing ComputeCellSpacing(double latmin, double latmax);
CellSpacing ComputeCellSpacing(const DataExtent& extent);

// The values of cell (i, j) of a grid whose data fill rows 1..nrows and
// columns 1..ncols. A neighbour beyond that block, or one that is
// `GridMissing`, is replaced by the cell itself. The neighbour elements are
// read even beyond the block, so (i, j) must keep i - 1, i + 1, j - 1 and
// j + 1 within 0..3000 (else 9 is raised).
CellValues ComputeCellValues(ElevationGrid& grid, int16_t nrows, int16_t ncols, const CellSpacing& spacing,
                             int16_t i, int16_t j);

}  // namespace dovrelt

// The elevation grid: the run's one array, where every cell of the window
// finds its neighbours by index.
// A `NumericArray` of `Single` elevations in metres, subscripts 0..3000 in
// both dimensions (row first, then column), created once at the start of the
// run and held to its end. Rows count northwards and columns eastwards from 1;
// row 0, column 0 and the row and column after the data lie outside it. Inside
// the block the run fills, an element without data holds `GridMissing`; the
// rest keeps the 0 it was created with and never reaches a result.
#pragma once

#include <cstdint>

#include "values/numeric_array.hpp"

namespace dovrelt {

using ElevationGrid = NumericArray;

inline constexpr int32_t kGridUpperBound = 3000;

// No data. Exactly representable as `Single`, so a comparison with an element
// is exact.
inline constexpr float GridMissing = -999.0f;

// The smallest and largest cell longitude (x, west edge) and latitude (y,
// north edge) of the run, with the starting values of the scan that finds them.
struct DataExtent {
  double lonmin = 1000;
  double latmin = 1000;
  double lonmax = -1000;
  double latmax = -1000;
};

// Creates the grid with every element 0. Raises what `CreateArray` raises:
// 10 if it exists already, 7 when its memory cannot be had.
void CreateElevationGrid(ElevationGrid& grid);

// The element (row, column). Subscripts outside 0..3000 raise 9.
inline float& GridElement(ElevationGrid& grid, int32_t row, int32_t column) {
  return ArrayElement<float>(grid, row, column);
}

// Sets rows 0..nrows by columns 0..ncols (bounds included) to `GridMissing`,
// the block in which the cells are then placed.
void FillWithGridMissing(ElevationGrid& grid, int16_t nrows, int16_t ncols);

}  // namespace dovrelt

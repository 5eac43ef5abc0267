// Creating the elevation grid and clearing its block before the cells go in.
#include "app/elevation_grid.hpp"

namespace dovrelt {

void CreateElevationGrid(ElevationGrid& grid) {
  CreateArray(grid, NumericKind::Single, {kGridUpperBound, kGridUpperBound});
}

void FillWithGridMissing(ElevationGrid& grid, int16_t nrows, int16_t ncols) {
  // Rows are the first subscript, so they lie next to each other in memory:
  // walking rows inside columns touches the block in storage order. The order
  // of the stores is not visible in the result.
  for (int32_t column = 0; column <= ncols; ++column) {
    for (int32_t row = 0; row <= nrows; ++row) GridElement(grid, row, column) = GridMissing;
  }
}

}  // namespace dovrelt

// The elevation grid: its fixed bounds and the block the run clears.
#include "app/elevation_grid.hpp"

#include <gtest/gtest.h>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

TEST(ElevationGrid, FixedBoundsCreatedOnce) {
  ElevationGrid grid;
  CreateElevationGrid(grid);
  EXPECT_EQ(0.0f, GridElement(grid, 3000, 3000));
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xBF02, GridElement(grid, 0, 3001));
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xBF03, GridElement(grid, 3001, 0));
  EXPECT_RAISES(error_code::kArrayCreatedTwice, 0x1002, CreateElevationGrid(grid));
}

TEST(ElevationGrid, MissingFillsRowsAndColumnsFromZeroToTheCount) {
  ElevationGrid grid;
  CreateElevationGrid(grid);
  const int16_t nrows = 3, ncols = 5;  // unequal, so that rows and columns cannot be swapped
  FillWithGridMissing(grid, nrows, ncols);
  for (int32_t r = 0; r <= nrows + 1; ++r) {
    for (int32_t c = 0; c <= ncols + 1; ++c) {
      const bool inside = r <= nrows && c <= ncols;
      EXPECT_EQ(inside ? GridMissing : 0.0f, GridElement(grid, r, c)) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(-999.0f, GridMissing);
}

}  // namespace
}  // namespace dovrelt

// Terrain derivatives: the ground size of a cell, and slope, aspect and
// Laplacian of one cell from its four direct neighbours.
// Both are pure functions of their inputs; the run has each numbered step
// marked as its statement (source line, statement hook). Every step is evaluated in
// `Extended`, stored to its variable's kind and checked (`CheckFloatStatus`),
// so the results are the bits the run writes, not merely close to them.
// A failing check raises the floating error (5, 11 or 6); with the spacing of
// any latitude on the CD and a grid of finite elevations none can fail.
#pragma once

#include <cstdint>

#include "app/elevation_grid.hpp"
#include "app/run_statements.hpp"
#include "values/extended.hpp"
#include "values/float_status.hpp"
#include "values/power_value.hpp"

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

// The spacing at the mean of `latmin` and `latmax` (degrees). `Statements`
// marks the numbered steps (`RunStatements` in the run, see run_statements.hpp).
template <class Statements = UnmarkedStatements>
CellSpacing ComputeCellSpacing(double latmin, double latmax);
template <class Statements = UnmarkedStatements>
CellSpacing ComputeCellSpacing(const DataExtent& extent);

// The values of cell (i, j) of a grid whose data fill rows 1..nrows and
// columns 1..ncols. A neighbour beyond that block, or one that is
// `GridMissing`, is replaced by the cell itself. The neighbour elements are
// read even beyond the block, so (i, j) must keep i - 1, i + 1, j - 1 and
// j + 1 within 0..3000 (else 9 is raised).
template <class Statements = UnmarkedStatements>
CellValues ComputeCellValues(ElevationGrid& grid, int16_t nrows, int16_t ncols, const CellSpacing& spacing,
                             int16_t i, int16_t j);

// ---- definitions ------------------------------------------------------------------
namespace terrain_detail {

// The program's constants, exactly as it holds them. P is the decimal
// 3.141592654, a little above pi, and P2 is exactly twice it; E2 is the
// Bessel eccentricity squared in single precision, widened.
inline constexpr double kP = 3.141592654;
inline constexpr double kP2 = 6.283185308;
static_assert(kP2 == 2 * kP);
inline constexpr double kA = 30.91849315870623;   // metres per second of arc of longitude at the equator
inline constexpr double kB = 30.711509439886605;  // metres per second of arc of latitude at the equator
inline constexpr double kE2 = static_cast<double>(0.00669447f);
inline constexpr float kCellLonSeconds = 2.25f;
inline constexpr float kCellLatSeconds = 1.5f;

// An assignment to a `Double` variable: round, then check.
inline double Store(Extended value) { return CheckedResult(static_cast<double>(value)); }

inline Extended Square(Extended x) { return PowerValue(x, 2); }

// The one neighbour rule, as the run states it: the test on line `testLine`,
// then the assignment on the next line (the cell itself) or on the third
// (the element). A neighbour beyond the data (its row or column outside
// 1..nrows, 1..ncols) or without data is the cell itself. Both tests are
// made: the element is read even beyond the data, where it holds
// `GridMissing` or 0.
template <class Statements>
inline float NeighbourOrSelf(ElevationGrid& grid, uint16_t testLine, bool beyondData, int32_t row, int32_t column,
                             float self) {
  Statements::Begin(testLine);
  const float element = GridElement(grid, row, column);
  const bool useSelf = beyondData | (element == GridMissing);
  CheckFloatStatus();
  Statements::End();
  Statements::Begin(useSelf ? testLine + 1 : testLine + 3);
  const float neighbour = useSelf ? self : element;
  Statements::End();
  return neighbour;
}

}  // namespace terrain_detail

template <class Statements>
CellSpacing ComputeCellSpacing(double latmin, double latmax) {
  using namespace terrain_detail;
  using St = Statements;
  // The mean latitude is the run's own statement; here it is only taken again.
  const double c = Store((Extended{latmin} + latmax) / 2);
  CellSpacing spacing;
  St::Begin(149); const double phi = Store(Extended{c} / 180 * kP); St::End();  // radians, with the program's P
  // One second of arc of longitude, then the cell's 2.25 seconds.
  St::Begin(150); spacing.dx = Store(kA * X87Cos(phi) / X87Sqrt(1 - kE2 * Square(X87Sin(phi)))); St::End();
  St::Begin(151); spacing.dx = Store(Extended{spacing.dx} * kCellLonSeconds); St::End();
  // One second of arc of latitude, then the cell's 1.5 seconds.
  St::Begin(152); spacing.dy = Store(kB / PowerValue(1 - kE2 * Square(X87Sin(phi)), kCellLatSeconds)); St::End();
  St::Begin(153); spacing.dy = Store(Extended{spacing.dy} * kCellLatSeconds); St::End();
  return spacing;
}


// The neighbourhood of cell (i, j); rows count northwards, columns eastwards:
//
//                   N (i+1, j)
//     W (i, j-1)    C (i, j)     E (i, j+1)
//                   S (i-1, j)
//
// e_l and e_m are central differences over two spacings, negated so that
// they point downhill; kei is the arctangent of their length; hou turns the
// downhill direction from the mathematical angle (from east, anticlockwise)
// into a bearing (from north, clockwise).
template <class Statements>
CellValues ComputeCellValues(ElevationGrid& grid, int16_t nrows, int16_t ncols, const CellSpacing& spacing,
                             int16_t i, int16_t j) {
  using namespace terrain_detail;
  using St = Statements;
  const float C = GridElement(grid, i, j);
  const float N = NeighbourOrSelf<St>(grid, 217, i + 1 > nrows, i + 1, j, C);
  const float S = NeighbourOrSelf<St>(grid, 222, i - 1 < 1, i - 1, j, C);
  const float E = NeighbourOrSelf<St>(grid, 227, j + 1 > ncols, i, j + 1, C);
  const float W = NeighbourOrSelf<St>(grid, 232, j - 1 < 1, i, j - 1, C);

  CellValues v;
  St::Begin(238); v.e_l = Store((Extended{E} - W) / 2 / spacing.dx * (-1)); St::End();
  St::Begin(239); v.e_m = Store((Extended{N} - S) / 2 / spacing.dy * (-1)); St::End();
  St::Begin(241); v.kei = Store(X87Atan(X87Sqrt(Square(v.e_l) + Square(v.e_m)))); St::End();  // radians for now

  St::Begin(243);
  const bool eastWest = v.e_l != 0;
  CheckFloatStatus();
  St::End();
  if (!eastWest) {
    // Due north or due south (or level): already a bearing in degrees.
    St::Begin(243);
    const bool north = v.e_m >= 0;
    CheckFloatStatus();
    v.hou = north ? 0 : 180;
    St::End();
  } else {
    // Angle from east, first into -P/2..P/2, then onto the whole circle.
    St::Begin(250); v.hou = Store(X87Atan(Extended{v.e_m} / v.e_l)); St::End();
    St::Begin(252);
    const bool west = v.e_l < 0;
    CheckFloatStatus();
    if (west) v.hou = Store(Extended{v.hou} + kP);
    St::End();
    St::Begin(253);
    const bool below = v.hou < 0;
    CheckFloatStatus();
    if (below) v.hou = Store(Extended{v.hou} + kP2);
    St::End();
  }

  St::Begin(255); v.kei = Store(Extended{v.kei} / kP * 180); St::End();
  if (eastWest) {
    St::Begin(256); v.hou = Store(Extended{v.hou} / kP * 180); St::End();
    St::Begin(258);
    const bool upToNorth = v.hou <= 90;
    CheckFloatStatus();
    St::End();
    if (upToNorth) {
      St::Begin(259); v.hou = Store(90 - Extended{v.hou}); St::End();
    } else {
      St::Begin(261); v.hou = Store(450 - Extended{v.hou}); St::End();
    }
  }

  St::Begin(264); v.lap = Store((Extended{E} + N + W + S) / 4 - C); St::End();
  v.h = C;
  return v;
}

template <class Statements>
CellSpacing ComputeCellSpacing(const DataExtent& extent) {
  return ComputeCellSpacing<Statements>(extent.latmin, extent.latmax);
}

}  // namespace dovrelt

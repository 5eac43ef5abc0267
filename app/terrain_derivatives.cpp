// Cell spacing and the per-cell derivatives, step by step as the run
// evaluates them: each numbered step is one `Extended` expression, stored to
// `Double` (or `Single`) and checked before the next begins.
#include "app/terrain_derivatives.hpp"

#include "values/extended.hpp"
#include "values/float_status.hpp"
#include "values/power_value.hpp"

namespace dovrelt {
namespace {

// The program's constants, exactly as it holds them. P is the decimal
// 3.141592654, a little above pi, and P2 is exactly twice it; E2 is the
// Bessel eccentricity squared in single precision, widened.
constexpr double kP = 3.141592654;
constexpr double kP2 = 6.283185308;
static_assert(kP2 == 2 * kP);
constexpr double kA = 30.91849315870623;   // metres per second of arc of longitude at the equator
constexpr double kB = 30.711509439886605;  // metres per second of arc of latitude at the equator
constexpr double kE2 = static_cast<double>(0.00669447f);
constexpr float kCellLonSeconds = 2.25f;
constexpr float kCellLatSeconds = 1.5f;

// An assignment to a `Double` variable: round, then check.
inline double Store(Extended value) { return CheckedResult(static_cast<double>(value)); }

inline Extended Square(Extended x) { return PowerValue(x, 2); }

// The one neighbour rule. A neighbour beyond the data (its row or column is
// outside 1..nrows, 1..ncols) or without data is the cell itself. Both tests
// are made, as the program makes them: the element is read even beyond the
// data, where it holds `GridMissing` or 0.
inline float NeighbourOrSelf(ElevationGrid& grid, bool beyondData, int32_t row, int32_t column, float self) {
  const float element = GridElement(grid, row, column);
  const bool missing = element == GridMissing;
  CheckFloatStatus();
  return (beyondData | missing) ? self : element;
}

}  // namespace

CellSpacing ComputeCellSpacing(double latmin, double latmax) {
  const double c = Store((Extended{latmin} + latmax) / 2);  // mean latitude, degrees
  const double phi = Store(Extended{c} / 180 * kP);        // radians, with the program's P
  CellSpacing spacing;
  // One second of arc of longitude, then the cell's 2.25 seconds.
  spacing.dx = Store(kA * X87Cos(phi) / X87Sqrt(1 - kE2 * Square(X87Sin(phi))));
  spacing.dx = Store(Extended{spacing.dx} * kCellLonSeconds);
  // One second of arc of latitude, then the cell's 1.5 seconds.
  spacing.dy = Store(kB / PowerValue(1 - kE2 * Square(X87Sin(phi)), kCellLatSeconds));
  spacing.dy = Store(Extended{spacing.dy} * kCellLatSeconds);
  return spacing;
}

CellSpacing ComputeCellSpacing(const DataExtent& extent) {
  return ComputeCellSpacing(extent.latmin, extent.latmax);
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
CellValues ComputeCellValues(ElevationGrid& grid, int16_t nrows, int16_t ncols, const CellSpacing& spacing,
                             int16_t i, int16_t j) {
  const float C = GridElement(grid, i, j);
  const float N = NeighbourOrSelf(grid, i + 1 > nrows, i + 1, j, C);
  const float S = NeighbourOrSelf(grid, i - 1 < 1, i - 1, j, C);
  const float E = NeighbourOrSelf(grid, j + 1 > ncols, i, j + 1, C);
  const float W = NeighbourOrSelf(grid, j - 1 < 1, i, j - 1, C);

  CellValues v;
  v.e_l = Store((Extended{E} - W) / 2 / spacing.dx * (-1));
  v.e_m = Store((Extended{N} - S) / 2 / spacing.dy * (-1));
  v.kei = Store(X87Atan(X87Sqrt(Square(v.e_l) + Square(v.e_m))));  // radians for now

  const bool eastWest = v.e_l != 0;
  CheckFloatStatus();
  if (!eastWest) {
    // Due north or due south (or level): already a bearing in degrees.
    const bool north = v.e_m >= 0;
    CheckFloatStatus();
    v.hou = north ? 0 : 180;
  } else {
    // Angle from east, first into -P/2..P/2, then onto the whole circle.
    v.hou = Store(X87Atan(Extended{v.e_m} / v.e_l));
    const bool west = v.e_l < 0;
    CheckFloatStatus();
    if (west) v.hou = Store(Extended{v.hou} + kP);
    const bool below = v.hou < 0;
    CheckFloatStatus();
    if (below) v.hou = Store(Extended{v.hou} + kP2);
  }

  v.kei = Store(Extended{v.kei} / kP * 180);
  if (eastWest) {
    v.hou = Store(Extended{v.hou} / kP * 180);
    const bool upToNorth = v.hou <= 90;
    CheckFloatStatus();
    v.hou = upToNorth ? Store(90 - Extended{v.hou}) : Store(450 - Extended{v.hou});
  }

  v.lap = Store((Extended{E} + N + W + S) / 4 - C);
  v.h = C;
  return v;
}

}  // namespace dovrelt

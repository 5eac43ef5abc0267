// Terrain derivatives: the ground size of a cell, and slope, aspect and
// Laplacian of one cell from its four direct neighbours.
// Both are pure functions of their inputs; the run has each numbered step
// marked as its statement (source line, statement hook). Every step is evaluated in
// `Extended`, stored to its variable's kind and checked (`CheckFloatStatus`),
// so the results are the bits the run writes, not merely close to them.
// A failing check raises the floating error (5, 11 or 6); with the spacing of
// any latitude on the CD and a grid of finite elevations none can fail.
#pragma once

#include <bit>
#include <cstddef>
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

// The same values, statements and raises as `ComputeCellValues<Statements>`,
// with the floating checks of the steps taken together: the arithmetic runs
// first with its statements noted, then one look at the flags, and when they
// are clean the noted statements are passed in their order (line, hook), as
// the step-by-step computation would have passed them. Flags already pending
// on entry, a flag raised by the arithmetic, or a neighbour subscript that
// could fall outside the grid send the cell down the step-by-step road, which
// then raises at the step that raises there.
class SquareMemo;
template <class Statements>
CellValues ComputeCellValuesChecksTogether(SquareMemo& memo, ElevationGrid& grid, int16_t nrows, int16_t ncols,
                                          const CellSpacing& spacing, int16_t i, int16_t j);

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

// Marks that leave the floating checks to their caller (`kChecksTogether`).
template <class Marks>
inline constexpr bool kChecksTogether = requires { Marks::kChecksTogether; };

// A step's check, where the marks take it step by step.
template <class Marks>
inline void CheckStep() {
  if constexpr (!kChecksTogether<Marks>) CheckFloatStatus();
}

// An assignment to a `Double` variable in a marked step. Taken together, the
// rounded value is still made before anything that follows reads it.
template <class Marks>
inline double StoreStep(Extended value) {
  if constexpr (kChecksTogether<Marks>) {
    double stored = static_cast<double>(value);
    asm volatile("" : "+x"(stored));
    return stored;
  } else {
    return Store(value);
  }
}

}  // namespace terrain_detail

// Squares of the slope terms already taken in the run, by the bits of the
// `Double` squared. A cell's slope terms are differences of elevations in
// tenths of metres over the run's one spacing, so they repeat all over the
// grid, while each square costs the power instruction sequence. A square
// enters only from a cell whose floating checks all passed, so that one found
// here stands for a computation that would have raised nothing.
class SquareMemo {
 public:
  const Extended* Find(double x) const {
    const Entry& e = entries_[Slot(x)];
    return e.filled && e.bits == Bits(x) ? &e.square : nullptr;
  }
  void Keep(double x, Extended square) {
    Entry& e = entries_[Slot(x)];
    e.bits = Bits(x);
    e.square = square;
    e.filled = true;
  }

 private:
  static constexpr int kSlotBits = 11;
  struct Entry {
    uint64_t bits = 0;
    Extended square = 0;
    bool filled = false;
  };
  static uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }
  static size_t Slot(double x) { return static_cast<size_t>((Bits(x) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)); }
  Entry entries_[size_t{1} << kSlotBits];
};

namespace terrain_detail {

// The statements of one cell as they ran, for `ComputeCellValuesChecksTogether`
// (the longest road through the kernel has 20), and the squares it took
// that the memo did not hold.
struct NotedCellStatements {
  static constexpr bool kChecksTogether = true;
  static constexpr int kMaxStatements = 24;
  uint16_t lines[kMaxStatements] = {};
  int count = 0;
  const SquareMemo* memo = nullptr;
  double newBases[2] = {};
  Extended newSquares[2] = {};
  int newCount = 0;

  void Begin(uint16_t line) { lines[count++] = line; }
  void End() {}
  Extended Square(double x) {
    if (const Extended* known = memo->Find(x)) return *known;
    const Extended square = terrain_detail::Square(x);
    newBases[newCount] = x;
    newSquares[newCount] = square;
    ++newCount;
    return square;
  }
};

// The square of a slope term: the marks' memo where they keep one.
template <class Marks>
inline Extended SquareStep(Marks& marks, double x) {
  if constexpr (requires { marks.Square(x); }) {
    return marks.Square(x);
  } else {
    return Square(x);
  }
}

// The one neighbour rule, as the run states it: the test on line `testLine`,
// then the assignment on the next line (the cell itself) or on the third
// (the element). A neighbour beyond the data (its row or column outside
// 1..nrows, 1..ncols) or without data is the cell itself. Both tests are
// made: the element is read even beyond the data, where it holds
// `GridMissing` or 0.
template <class Marks>
inline float NeighbourOrSelf(Marks& marks, ElevationGrid& grid, uint16_t testLine, bool beyondData, int32_t row,
                             int32_t column, float self) {
  marks.Begin(testLine);
  const float element = GridElement(grid, row, column);
  const bool useSelf = beyondData | (element == GridMissing);
  CheckStep<Marks>();
  marks.End();
  marks.Begin(useSelf ? testLine + 1 : testLine + 3);
  const float neighbour = useSelf ? self : element;
  marks.End();
  return neighbour;
}

// The kernel of `ComputeCellValues`, its statements marked through `marks`
// (a policy of static members serves as well as one that keeps notes).
template <class Marks>
CellValues CellValuesMarked(Marks& marks, ElevationGrid& grid, int16_t nrows, int16_t ncols,
                            const CellSpacing& spacing, int16_t i, int16_t j);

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
namespace terrain_detail {

template <class Marks>
CellValues CellValuesMarked(Marks& marks, ElevationGrid& grid, int16_t nrows, int16_t ncols,
                            const CellSpacing& spacing, int16_t i, int16_t j) {
  const float C = GridElement(grid, i, j);
  const float N = NeighbourOrSelf(marks, grid, 217, i + 1 > nrows, i + 1, j, C);
  const float S = NeighbourOrSelf(marks, grid, 222, i - 1 < 1, i - 1, j, C);
  const float E = NeighbourOrSelf(marks, grid, 227, j + 1 > ncols, i, j + 1, C);
  const float W = NeighbourOrSelf(marks, grid, 232, j - 1 < 1, i, j - 1, C);

  CellValues v;
  marks.Begin(238); v.e_l = StoreStep<Marks>((Extended{E} - W) / 2 / spacing.dx * (-1)); marks.End();
  marks.Begin(239); v.e_m = StoreStep<Marks>((Extended{N} - S) / 2 / spacing.dy * (-1)); marks.End();
  marks.Begin(241); v.kei = StoreStep<Marks>(X87Atan(X87Sqrt(SquareStep(marks, v.e_l) + SquareStep(marks, v.e_m)))); marks.End();  // radians for now

  marks.Begin(243);
  const bool eastWest = v.e_l != 0;
  CheckStep<Marks>();
  marks.End();
  if (!eastWest) {
    // Due north or due south (or level): already a bearing in degrees.
    marks.Begin(243);
    const bool north = v.e_m >= 0;
    CheckStep<Marks>();
    v.hou = north ? 0 : 180;
    marks.End();
  } else {
    // Angle from east, first into -P/2..P/2, then onto the whole circle.
    marks.Begin(250); v.hou = StoreStep<Marks>(X87Atan(Extended{v.e_m} / v.e_l)); marks.End();
    marks.Begin(252);
    const bool west = v.e_l < 0;
    CheckStep<Marks>();
    if (west) v.hou = StoreStep<Marks>(Extended{v.hou} + kP);
    marks.End();
    marks.Begin(253);
    const bool below = v.hou < 0;
    CheckStep<Marks>();
    if (below) v.hou = StoreStep<Marks>(Extended{v.hou} + kP2);
    marks.End();
  }

  marks.Begin(255); v.kei = StoreStep<Marks>(Extended{v.kei} / kP * 180); marks.End();
  if (eastWest) {
    marks.Begin(256); v.hou = StoreStep<Marks>(Extended{v.hou} / kP * 180); marks.End();
    marks.Begin(258);
    const bool upToNorth = v.hou <= 90;
    CheckStep<Marks>();
    marks.End();
    if (upToNorth) {
      marks.Begin(259); v.hou = StoreStep<Marks>(90 - Extended{v.hou}); marks.End();
    } else {
      marks.Begin(261); v.hou = StoreStep<Marks>(450 - Extended{v.hou}); marks.End();
    }
  }

  marks.Begin(264); v.lap = StoreStep<Marks>((Extended{E} + N + W + S) / 4 - C); marks.End();
  v.h = C;
  return v;
}

}  // namespace terrain_detail

template <class Statements>
CellValues ComputeCellValues(ElevationGrid& grid, int16_t nrows, int16_t ncols, const CellSpacing& spacing,
                             int16_t i, int16_t j) {
  Statements marks;
  return terrain_detail::CellValuesMarked(marks, grid, nrows, ncols, spacing, i, j);
}

template <class Statements>
CellValues ComputeCellValuesChecksTogether(SquareMemo& memo, ElevationGrid& grid, int16_t nrows, int16_t ncols,
                                          const CellSpacing& spacing, int16_t i, int16_t j) {
  using namespace terrain_detail;
  const bool inside = i >= 1 && i < kGridUpperBound && j >= 1 && j < kGridUpperBound && grid.created();
  if (!inside || (PeekFloatFlags() & kX87CheckedFlags)) [[unlikely]] {
    return ComputeCellValues<Statements>(grid, nrows, ncols, spacing, i, j);
  }
  NotedCellStatements noted;
  noted.memo = &memo;
  const CellValues v = CellValuesMarked(noted, grid, nrows, ncols, spacing, i, j);
  // Every result is made before the flags are looked at.
  asm volatile("" : : "x"(v.h), "x"(v.e_l), "x"(v.e_m), "x"(v.kei), "x"(v.hou), "x"(v.lap));
  if (ReadAndClearFloatFlags() & kX87CheckedFlags) [[unlikely]] {
    // Again step by step, so that the raise comes from its own step after
    // the statements before it.
    return ComputeCellValues<Statements>(grid, nrows, ncols, spacing, i, j);
  }
  for (int k = 0; k < noted.newCount; ++k) memo.Keep(noted.newBases[k], noted.newSquares[k]);
  for (int k = 0; k < noted.count; ++k) {
    Statements::Begin(noted.lines[k]);
    Statements::End();
  }
  return v;
}

template <class Statements>
CellSpacing ComputeCellSpacing(const DataExtent& extent) {
  return ComputeCellSpacing<Statements>(extent.latmin, extent.latmax);
}

}  // namespace dovrelt

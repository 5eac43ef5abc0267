// Positions in units of 0.05 second of arc, the common measure of the GSI
// grids (0.2", 0.4") and of the CD's 50 m cell (1.5" × 2.25" = 30 × 45
// units). Longitudes count from 100 degrees east, latitudes from the
// equator. A position or step that lies on this lattice is held as a whole
// number in a double, so sums, differences and products of them are exact
// and an edge is decided by arithmetic, never by rounding noise.
#pragma once

#include <cmath>

namespace dovrelt::import {

constexpr double kUnitsPerDegree = 72000.0;  // 3600 seconds × 20
constexpr double kCellLatUnits = 30.0;       // 1.5"
constexpr double kCellLonUnits = 45.0;       // 2.25"
constexpr double kCellAreaUnits = kCellLatUnits * kCellLonUnits;
constexpr double kLonOriginDegrees = 100.0;

// A value within this many units of a whole number is taken for it: GSI
// writes its corners to nine decimals of a degree (under 0.004 unit off).
constexpr double kSnapUnits = 1e-2;

// Degrees to units, snapped to the lattice when within kSnapUnits of it;
// `onLattice` is cleared when it is not.
inline double ToUnits(double degrees, double originDegrees, bool& onLattice) {
  long double units = (static_cast<long double>(degrees) - originDegrees) * kUnitsPerDegree;
  long double whole = std::nearbyint(units);
  if (std::fabs(units - whole) <= kSnapUnits) return static_cast<double>(whole);
  onLattice = false;
  return static_cast<double>(units);
}

// A step in degrees to units, snapped like a position.
inline double StepToUnits(double degrees, bool& onLattice) { return ToUnits(degrees, 0.0, onLattice); }

inline double LonOfUnits(double x) { return kLonOriginDegrees + x / kUnitsPerDegree; }
inline double LatOfUnits(double y) { return y / kUnitsPerDegree; }

}  // namespace dovrelt::import

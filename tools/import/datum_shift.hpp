// The datum shift between a source grid's geographic coordinates and the
// CD's Tokyo datum (EPSG:4301), for all of Japan by one operation.
//
// JGD2000 and JGD2011 are both carried by EPSG:15483 "Tokyo to JGD2000 (1)"
// (a geocentric translation, taken from PROJ's database) everywhere, so
// PROJ never picks another country's parameters by area of use (it would
// take Korea's in northern Kyushu and Tsushima). With GSI's TKY2JGD grid
// (an NTv2 or GeoTIFF grid file named by --tky2jgd or DOVRELT_TKY2JGD) that
// grid is used instead. Any other geographic system is first carried to
// JGD2011 by the operation PROJ picks, then by the same one.
//
// The shift is taken at the centres of the target (Tokyo) cells: on a
// lattice of every 20th cell of a sheet, bilinearly interpolated, checked
// at the centre of every lattice square against the operation itself and
// refined (to every 5th cell, then every cell) until it is off by no more
// than kLatticeToleranceMetres there. One DatumShift per thread: PROJ's
// objects are not shared.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dovrelt::import {

struct DatumOptions {
  bool keepDatum = false;
  std::string tky2jgdGrid;  // a grid file for PROJ's hgridshift; empty: none
  std::string gridName;     // the file the user named, when converted
};

constexpr double kLatticeToleranceMetres = 0.001;

class DatumShift {
 public:
  // Throws an ImportError when the system is unknown or cannot be carried.
  DatumShift(const std::string& crs, const DatumOptions& options);
  ~DatumShift();
  DatumShift(const DatumShift&) = delete;
  DatumShift& operator=(const DatumShift&) = delete;

  bool Identity() const { return identity_; }

  // The shift (source position − target position, in 0.05" units, see
  // arc_units.hpp) at the centre of target cell (gr, gc): rows from the
  // equator, columns from 100 degrees east. False where the operation
  // cannot carry the point.
  bool ShiftAt(long gr, long gc, double& dx, double& dy);

  // Carries a source position (units) to the target datum in place.
  bool ToTarget(double& x, double& y);

  // The operation, as the summary names it ("" when the datum is kept).
  const std::string& Description() const { return description_; }

  // The largest interpolation error found at a lattice check, in metres.
  double WorstLatticeErrorMetres() const { return worstError_; }

 private:
  struct Operation;
  struct Lattice {
    int step = 0;                 // cells between lattice points
    std::vector<double> dx, dy;   // (200 / step + 1)² points, south row first
    bool ok = false;
  };
  bool Exact(double x, double y, double& dx, double& dy);
  bool Build(int sheetLat, int sheetLon, int step, Lattice& lattice);
  const Lattice& LatticeOf(int sheetLat, int sheetLon);

  bool identity_ = false;
  std::string description_;
  std::unique_ptr<Operation> op_;
  std::map<std::pair<int, int>, Lattice> lattices_;
  std::pair<int, int> lastKey_{-1, -1};
  const Lattice* last_ = nullptr;
  double worstError_ = 0;
};

// The operation used for JGD2000/JGD2011, as the summary prints it.
std::string DescribeJgdOperation(const DatumOptions& options);

// When the grid named is GSI's TKY2JGD.par, writes it as an NTv2 grid in
// `folder` (its holes filled by EPSG:15483) and names that one in
// `options`. Throws an ImportError when it cannot be read.
void PrepareTky2jgdGrid(DatumOptions& options, const std::string& folder);

}  // namespace dovrelt::import

// The datum shift: the pinned operation through PROJ's C API, and the
// lattice of shifts per sheet that the resampler reads.
#include "tools/import/datum_shift.hpp"

#include <ogr_spatialref.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/import/arc_units.hpp"
#include "tools/import/source_grid.hpp"
#include "tools/import/tky2jgd_par.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace dovrelt::import {

namespace {

constexpr const char* kJgdOperation = "urn:ogc:def:coordinateOperation:EPSG::15483";
// Metres per unit of latitude (0.05" of a great circle of the Bessel and
// GRS80 ellipsoids, rounded up): the measure of a lattice check. A unit of
// longitude is shorter, so the check is conservative there.
constexpr double kMetresPerUnit = 1.55;
// The lattices one shift keeps at most.
constexpr size_t kMostLatticesKept = 64;

struct OgrDeleter {
  void operator()(OGRCoordinateTransformation* t) const { OGRCoordinateTransformation::DestroyCT(t); }
};

// The grid shift step works in radians, hence the unit conversions on both sides; degrees go in
// and come out, longitude first. The path is pasted in unquoted, so it must hold no character that
// PROJ's parser would split on.
std::string GridPipeline(const std::string& grid) {
  return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift +grids=" + grid +
         " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
}

}  // namespace

std::string DescribeJgdOperation(const DatumOptions& options) {
  if (!options.tky2jgdGrid.empty())
    return "Tokyo to JGD2000 by the TKY2JGD grid " + (options.gridName.empty() ? options.tky2jgdGrid : options.gridName);
  return "EPSG:15483 Tokyo to JGD2000 (1) for JGD2000 and JGD2011 everywhere";
}

// Rewrites the options in place, so that tky2jgdGrid names the converted file in the folder. Does
// nothing when the datum is kept, no grid is given or the grid is not in the parameter format.
void PrepareTky2jgdGrid(DatumOptions& options, const std::string& folder) {
  if (options.keepDatum || options.tky2jgdGrid.empty() || !IsTky2jgdPar(options.tky2jgdGrid)) return;
  PJ_CONTEXT* context = proj_context_create();
  PJ* op = nullptr;
  if (PJ* raw = proj_create(context, kJgdOperation)) {
    // The EPSG definition takes latitude first; the normalised copy takes longitude first. It is a
    // separate object, so the raw one is destroyed on its own.
    op = proj_normalize_for_visualization(context, raw);
    proj_destroy(raw);
  }
  std::string gsb = folder + "/tky2jgd.gsb";
  try {
    WriteTky2jgdAsNtv2(options.tky2jgdGrid, gsb, [&](double lon, double lat, double& dB, double& dL) {
      // Without the EPSG operation the conversion still runs, and each request for a fallback
      // shift is answered with false.
      if (op == nullptr) return false;
      PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
      if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y)) return false;
      // Degrees to seconds of arc: a latitude that grows by 0.003 degrees gives dB = 10.8.
      dB = (c.xy.y - lat) * 3600, dL = (c.xy.x - lon) * 3600;
      return true;
    });
  } catch (...) {
    // PROJ's handles are plain pointers, so they are released here as well as on the normal path,
    // the operation before its context.
    if (op) proj_destroy(op);
    proj_context_destroy(context);
    throw;
  }
  if (op) proj_destroy(op);
  proj_context_destroy(context);
  // Taken before the path is replaced, so that DescribeJgdOperation names the file the user gave
  // and not the converted one.
  options.gridName = options.tky2jgdGrid;
  options.tky2jgdGrid = gsb;
}

struct DatumShift::Operation {
  PJ_CONTEXT* context = proj_context_create();
  PJ* tokyoToJgd = nullptr;  // longitude, latitude in degrees
  // Only for a system other than Tokyo, JGD2000 and JGD2011.
  OGRSpatialReference source, jgd2011;
  std::unique_ptr<OGRCoordinateTransformation, OgrDeleter> toSource, fromSource;

  ~Operation() {
    if (tokyoToJgd) proj_destroy(tokyoToJgd);
    proj_context_destroy(context);
  }

  // Leaves lon and lat untouched on failure. PROJ reports a point it cannot carry through infinite
  // coordinates, hence the finiteness test.
  bool Carry(PJ_DIRECTION direction, double& lon, double& lat) {
    PJ_COORD c = proj_coord(lon, lat, 0, 0);
    c = proj_trans(tokyoToJgd, direction, c);
    if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL) return false;
    lon = c.xy.x, lat = c.xy.y;
    return true;
  }
  static bool Carry(OGRCoordinateTransformation* t, double& lon, double& lat) {
    // No transformation means the source is on JGD2000 or JGD2011, which count as one system here,
    // so the position passes unchanged.
    if (t == nullptr) return true;
    return t->Transform(1, &lon, &lat) && std::isfinite(lon) && std::isfinite(lat);
  }
};

DatumShift::DatumShift(const std::string& crs, const DatumOptions& options) : op_(std::make_unique<Operation>()) {
  OGRSpatialReference& source = op_->source;
  if (source.SetFromUserInput(crs.c_str()) != OGRERR_NONE)
    throw ImportError("unknown coordinate system: " + crs.substr(0, 60));
  // Keeps longitude first, the order in which Carry passes its values; by default GDAL would
  // follow the authority's latitude-first order.
  source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRSpatialReference tokyo, jgd2000;
  tokyo.importFromEPSG(4301);
  jgd2000.importFromEPSG(4612);
  op_->jgd2011.importFromEPSG(6668);
  op_->jgd2011.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (options.keepDatum || source.IsSameGeogCS(&tokyo)) {
    identity_ = true;
    return;
  }
  proj_log_level(op_->context, PJ_LOG_NONE);
  if (!options.tky2jgdGrid.empty()) {
    std::error_code error;
    // A blank, quote or plus sign in the name would break up the pipeline string built from it.
    if (!std::filesystem::is_regular_file(options.tky2jgdGrid, error) ||
        options.tky2jgdGrid.find_first_of(" \t\"'+") != std::string::npos)
      throw ImportError("TKY2JGD grid " + options.tky2jgdGrid + ": not a readable file without blanks in its name");
    op_->tokyoToJgd = proj_create(op_->context, GridPipeline(options.tky2jgdGrid).c_str());
    if (op_->tokyoToJgd == nullptr)
      throw ImportError("TKY2JGD grid " + options.tky2jgdGrid + ": PROJ cannot read it");
  } else {
    PJ* op = proj_create(op_->context, kJgdOperation);
    if (op != nullptr) {
      op_->tokyoToJgd = proj_normalize_for_visualization(op_->context, op);
      proj_destroy(op);
    }
    if (op_->tokyoToJgd == nullptr) throw ImportError("PROJ's database has no EPSG:15483 Tokyo to JGD2000 (1)");
  }
  description_ = DescribeJgdOperation(options);
  if (!source.IsSameGeogCS(&jgd2000) && !source.IsSameGeogCS(&op_->jgd2011)) {
    op_->toSource.reset(OGRCreateCoordinateTransformation(&op_->jgd2011, &source));
    op_->fromSource.reset(OGRCreateCoordinateTransformation(&source, &op_->jgd2011));
    if (!op_->toSource || !op_->fromSource)
      throw ImportError(std::string("no transformation from ") + (source.GetName() ? source.GetName() : "?") +
                        " to JGD2011");
    description_ += "; " + std::string(source.GetName() ? source.GetName() : "?") +
                    " to JGD2011 by the operation PROJ picks";
  }
}

DatumShift::~DatumShift() = default;

// Tokyo to JGD, then on to the source system if it is another one. At 139 degrees east x is 39 ×
// 72000 = 2808000; a result of 138.997 degrees gives dx = -216.
bool DatumShift::Exact(double x, double y, double& dx, double& dy) {
  double lon = LonOfUnits(x), lat = LatOfUnits(y);
  if (!op_->Carry(PJ_FWD, lon, lat) || !Operation::Carry(op_->toSource.get(), lon, lat)) return false;
  dx = (lon - kLonOriginDegrees) * kUnitsPerDegree - x;
  dy = lat * kUnitsPerDegree - y;
  return true;
}

bool DatumShift::ToTarget(double& x, double& y) {
  if (identity_) return true;
  double lon = LonOfUnits(x), lat = LatOfUnits(y);
  // The steps of Exact undone in reverse order, on local copies, so x and y change only on
  // success.
  if (!Operation::Carry(op_->fromSource.get(), lon, lat) || !op_->Carry(PJ_INV, lon, lat)) return false;
  x = (lon - kLonOriginDegrees) * kUnitsPerDegree;
  y = lat * kUnitsPerDegree;
  return true;
}

// Lattice point (i, j) of a sheet is the centre of its cell (i × step,
// j × step), counted from the south-west cell, for i, j = 0 .. 200 / step:
// the last row and column lie a half cell beyond the sheet, so every centre
// of the sheet lies in a lattice square.
bool DatumShift::Build(int sheetLat, int sheetLon, int step, Lattice& lattice) {
  // One point more than there are squares: 11 a side for step 20, 41 for step 5, 201 for step 1.
  const int side = mesh_cd::kCellsPerSide / step + 1;
  const double south = sheetLat * mesh_cd::kCellsPerSide * kCellLatUnits + kCellLatUnits / 2;
  const double west = sheetLon * mesh_cd::kCellsPerSide * kCellLonUnits + kCellLonUnits / 2;
  lattice.step = step;
  lattice.dx.assign(static_cast<size_t>(side) * side, 0.0);
  lattice.dy.assign(static_cast<size_t>(side) * side, 0.0);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      size_t at = static_cast<size_t>(i) * side + j;
      if (!Exact(west + j * step * kCellLonUnits, south + i * step * kCellLatUnits, lattice.dx[at], lattice.dy[at]))
        return false;
    }
  // The check: the middle of every lattice square against the operation.
  double worst = 0;
  for (int i = 0; i + 1 < side; ++i)
    for (int j = 0; j + 1 < side; ++j) {
      double ex, ey;
      if (!Exact(west + (j + 0.5) * step * kCellLonUnits, south + (i + 0.5) * step * kCellLatUnits, ex, ey))
        return false;
      size_t a = static_cast<size_t>(i) * side + j;
      // At the middle of a square bilinear interpolation is the plain mean of the four corners, so
      // this is what ShiftAt's formula would give there.
      double ix = (lattice.dx[a] + lattice.dx[a + 1] + lattice.dx[a + side] + lattice.dx[a + side + 1]) / 4;
      double iy = (lattice.dy[a] + lattice.dy[a + 1] + lattice.dy[a + side] + lattice.dy[a + side + 1]) / 4;
      worst = std::max(worst, std::hypot(ix - ex, iy - ey) * kMetresPerUnit);
    }
  worstError_ = std::max(worstError_, step == 1 ? 0.0 : worst);
  // At step 1 every cell centre is itself a lattice point and nothing is interpolated between
  // them, so the tolerance does not apply.
  return step == 1 || worst <= kLatticeToleranceMetres;
}

const DatumShift::Lattice& DatumShift::LatticeOf(int sheetLat, int sheetLon) {
  std::pair<int, int> key{sheetLat, sheetLon};
  if (last_ != nullptr && key == lastKey_) return *last_;
  // A shift lives as long as its worker thread, over many sheets: the
  // lattices kept are bounded (one of every cell takes 640 KiB), and a
  // lattice dropped is built again the same way when its sheet returns.
  if (lattices_.size() >= kMostLatticesKept && lattices_.find(key) == lattices_.end()) lattices_.clear();
  auto [it, added] = lattices_.try_emplace(key);
  if (added) {
    // Every cell a lattice point when the coarser ones fail the check; a
    // sheet the operation cannot carry everywhere gets no lattice at all.
    it->second.ok = Build(sheetLat, sheetLon, 20, it->second) || Build(sheetLat, sheetLon, 5, it->second) ||
                    Build(sheetLat, sheetLon, 1, it->second);
  }
  lastKey_ = key;
  last_ = &it->second;
  return *last_;
}

// Row gr and column gc count cells from the lattice's origin and must not be negative, since the
// division and remainder pick the sheet and the cell in it. On false dx and dy are not set.
bool DatumShift::ShiftAt(long gr, long gc, double& dx, double& dy) {
  if (identity_) {
    dx = dy = 0;
    return true;
  }
  const int side = mesh_cd::kCellsPerSide;
  const Lattice& lattice = LatticeOf(static_cast<int>(gr / side), static_cast<int>(gc / side));
  if (!lattice.ok) return false;
  const int points = side / lattice.step + 1;
  int i = static_cast<int>(gr % side), j = static_cast<int>(gc % side);
  int li = std::min(i / lattice.step, points - 2), lj = std::min(j / lattice.step, points - 2);
  // Row 47 at step 20 lies in square 2 with fi = 7 / 20 = 0.35; row 199 lies in square 9 with fi =
  // 0.95.
  double fi = static_cast<double>(i - li * lattice.step) / lattice.step;
  double fj = static_cast<double>(j - lj * lattice.step) / lattice.step;
  size_t a = static_cast<size_t>(li) * points + lj;
  auto mix = [&](const std::vector<double>& v) {
    // Blends along the longitude in the two rows first, then between the rows; a + points is the
    // same column one row further north.
    return (v[a] * (1 - fj) + v[a + 1] * fj) * (1 - fi) + (v[a + points] * (1 - fj) + v[a + points + 1] * fj) * fi;
  };
  dx = mix(lattice.dx);
  dy = mix(lattice.dy);
  return true;
}

}  // namespace dovrelt::import

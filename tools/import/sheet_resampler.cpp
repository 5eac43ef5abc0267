// Sheet resampling and the datum shift (PROJ through GDAL's coordinate
// transformation, which picks the best transformation PROJ has here).
#include "tools/import/sheet_resampler.hpp"

#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dovrelt::import {

using mesh_cd::kCellsPerSide;
using mesh_cd::Sheet;

// ---- datum shift -------------------------------------------------------------

// Longitude/latitude in degrees from a source system to the target one and
// back; the identity when the two are the same or the datum is kept.
class DatumShift {
 public:
  DatumShift(const std::string& crs, bool keepDatum) {
    if (source_.SetFromUserInput(crs.c_str()) != OGRERR_NONE)
      throw ImportError("unknown coordinate system: " + crs.substr(0, 60));
    source_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target_.importFromEPSG(4301);
    target_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (keepDatum || source_.IsSameGeogCS(&target_)) return;
    forward_.reset(OGRCreateCoordinateTransformation(&source_, &target_));
    inverse_.reset(OGRCreateCoordinateTransformation(&target_, &source_));
    if (!forward_ || !inverse_)
      throw ImportError(std::string("no transformation from ") + (source_.GetName() ? source_.GetName() : "?") +
                        " to the Tokyo datum");
  }

  // Carries n points in place; a point that cannot be carried becomes NaN.
  void Forward(double* lon, double* lat, int n) { Carry(forward_.get(), lon, lat, n); }
  void Inverse(double* lon, double* lat, int n) { Carry(inverse_.get(), lon, lat, n); }

 private:
  struct Deleter {
    void operator()(OGRCoordinateTransformation* t) const { OGRCoordinateTransformation::DestroyCT(t); }
  };

  void Carry(OGRCoordinateTransformation* t, double* lon, double* lat, int n) {
    if (t == nullptr || n == 0) return;
    ok_.resize(static_cast<size_t>(n));
    t->Transform(static_cast<size_t>(n), lon, lat, nullptr, nullptr, ok_.data());
    for (int i = 0; i < n; ++i)
      if (!ok_[static_cast<size_t>(i)]) lon[i] = lat[i] = std::numeric_limits<double>::quiet_NaN();
  }

  OGRSpatialReference source_, target_;
  std::unique_ptr<OGRCoordinateTransformation, Deleter> forward_, inverse_;
  std::vector<int> ok_;
};

// ---- the target grid ---------------------------------------------------------

namespace {

constexpr double kCellsPerDegreeLat = 2400.0;
constexpr double kCellsPerDegreeLon = 1600.0;

// Global cell numbers: row gr counts 1/2400 degree from the equator, column
// gc 1/1600 degree from 100 degrees east; sheet (gr / 200, gc / 200).
struct TargetCell {
  long gr, gc;
};

bool Locate(double lon, double lat, TargetCell& cell) {
  // Mesh codes name latitudes 0 to 66 2/3 degrees and longitudes 100 to 200.
  if (!(lat >= 0.0 && lat < 66.66 && lon >= 100.0 && lon < 199.99)) return false;
  cell.gr = static_cast<long>(std::floor(lat * kCellsPerDegreeLat));
  cell.gc = static_cast<long>(std::floor((lon - 100.0) * kCellsPerDegreeLon));
  return true;
}

Sheet SheetOf(const TargetCell& cell) {
  return Sheet{static_cast<int>(cell.gr / kCellsPerSide), static_cast<int>(cell.gc / kCellsPerSide)};
}

// Index in a sheet's cells: row 1 (north) first, west to east.
size_t IndexInSheet(const TargetCell& cell) {
  long k = kCellsPerSide - 1 - cell.gr % kCellsPerSide;
  long m = cell.gc % kCellsPerSide;
  return static_cast<size_t>(k * kCellsPerSide + m);
}

}  // namespace

SheetResampler::SheetResampler(bool nearest, bool keepDatum) : nearest_(nearest), keepDatum_(keepDatum) {}
SheetResampler::~SheetResampler() = default;

DatumShift& SheetResampler::ShiftFor(const std::string& crs) {
  auto found = shifts_.find(crs);
  if (found != shifts_.end()) return *found->second;
  return *shifts_.emplace(crs, std::make_unique<DatumShift>(crs, keepDatum_)).first->second;
}

// The sheet's cells, noting `grid` among its sources.
SheetCells& SheetResampler::Cells(const Sheet& sheet, const SourceGrid& grid) {
  auto [it, added] = sheets_.try_emplace(sheet);
  SheetCells& cells = it->second;
  if (added) {
    cells.sum.assign(kCellsPerSide * kCellsPerSide, 0.0);
    cells.count.assign(kCellsPerSide * kCellsPerSide, 0);
  }
  cells.kinds.insert(grid.kind);
  if (cells.ids.empty() || cells.ids.back() != grid.id) cells.ids.push_back(grid.id);
  return cells;
}

long SheetResampler::Add(const SourceGrid& grid) {
  DatumShift& shift = ShiftFor(grid.crs);
  return nearest_ ? AddNearest(grid, shift) : AddMean(grid, shift);
}

long SheetResampler::AddMean(const SourceGrid& grid, DatumShift& shift) {
  std::vector<double> lon(static_cast<size_t>(grid.cols)), lat(static_cast<size_t>(grid.cols));
  std::vector<double> value(static_cast<size_t>(grid.cols));
  long added = 0;
  Sheet lastSheet{-1, -1};
  SheetCells* last = nullptr;
  for (int r = 0; r < grid.rows; ++r) {
    int n = 0;
    double centreLat = grid.originLat + (r + 0.5) * grid.latStep;
    for (int c = 0; c < grid.cols; ++c) {
      double v = grid.At(r, c);
      if (std::isnan(v)) continue;
      lon[n] = grid.originLon + (c + 0.5) * grid.lonStep;
      lat[n] = centreLat;
      value[n] = v;
      ++n;
    }
    shift.Forward(lon.data(), lat.data(), n);
    for (int i = 0; i < n; ++i) {
      TargetCell cell;
      if (!Locate(lon[i], lat[i], cell)) continue;
      Sheet sheet = SheetOf(cell);
      if (last == nullptr || !(sheet == lastSheet)) {
        last = &Cells(sheet, grid);
        lastSheet = sheet;
      }
      size_t at = IndexInSheet(cell);
      if (last->count[at]++ == 0) {
        ++last->valid;
        ++added;
      }
      last->sum[at] += value[i];
    }
  }
  return added;
}

long SheetResampler::AddNearest(const SourceGrid& grid, DatumShift& shift) {
  // The target cells that can see the grid: its outline carried forward,
  // one cell wider on every side.
  constexpr int kSteps = 16;
  std::vector<double> lon, lat;
  for (int i = 0; i <= kSteps; ++i) {
    double t = static_cast<double>(i) / kSteps;
    double edgeLat[2] = {grid.originLat, grid.originLat + grid.rows * grid.latStep};
    double edgeLon[2] = {grid.originLon, grid.originLon + grid.cols * grid.lonStep};
    for (int e = 0; e < 2; ++e) {
      lon.push_back(edgeLon[0] + t * (edgeLon[1] - edgeLon[0]));
      lat.push_back(edgeLat[e]);
      lon.push_back(edgeLon[e]);
      lat.push_back(edgeLat[0] + t * (edgeLat[1] - edgeLat[0]));
    }
  }
  shift.Forward(lon.data(), lat.data(), static_cast<int>(lon.size()));
  double minLon = 1e9, maxLon = -1e9, minLat = 1e9, maxLat = -1e9;
  for (size_t i = 0; i < lon.size(); ++i) {
    if (std::isnan(lon[i])) continue;
    minLon = std::min(minLon, lon[i]), maxLon = std::max(maxLon, lon[i]);
    minLat = std::min(minLat, lat[i]), maxLat = std::max(maxLat, lat[i]);
  }
  if (minLon > maxLon) return 0;
  minLat = std::max(minLat, 0.0), maxLat = std::min(maxLat, 66.66);
  minLon = std::max(minLon, 100.0), maxLon = std::min(maxLon, 199.99);
  if (minLat > maxLat || minLon > maxLon) return 0;
  long gr0 = static_cast<long>(std::floor(minLat * kCellsPerDegreeLat)) - 1;
  long gr1 = static_cast<long>(std::floor(maxLat * kCellsPerDegreeLat)) + 1;
  long gc0 = static_cast<long>(std::floor((minLon - 100.0) * kCellsPerDegreeLon)) - 1;
  long gc1 = static_cast<long>(std::floor((maxLon - 100.0) * kCellsPerDegreeLon)) + 1;
  gr0 = std::max(gr0, 0L), gc0 = std::max(gc0, 0L);

  size_t width = static_cast<size_t>(gc1 - gc0 + 1);
  lon.resize(width);
  lat.resize(width);
  long added = 0;
  Sheet lastSheet{-1, -1};
  SheetCells* last = nullptr;
  for (long gr = gr1; gr >= gr0; --gr) {
    for (size_t i = 0; i < width; ++i) {
      lon[i] = 100.0 + (static_cast<double>(gc0 + static_cast<long>(i)) + 0.5) / kCellsPerDegreeLon;
      lat[i] = (static_cast<double>(gr) + 0.5) / kCellsPerDegreeLat;
    }
    shift.Inverse(lon.data(), lat.data(), static_cast<int>(width));
    for (size_t i = 0; i < width; ++i) {
      double c = std::floor((lon[i] - grid.originLon) / grid.lonStep);
      double r = std::floor((lat[i] - grid.originLat) / grid.latStep);
      if (!(c >= 0 && c < grid.cols && r >= 0 && r < grid.rows)) continue;
      double v = grid.At(static_cast<int>(r), static_cast<int>(c));
      if (std::isnan(v)) continue;
      TargetCell cell{gr, gc0 + static_cast<long>(i)};
      Sheet sheet = SheetOf(cell);
      if (!mesh_cd::HasCode(sheet)) continue;
      if (last == nullptr || !(sheet == lastSheet)) {
        last = &Cells(sheet, grid);
        lastSheet = sheet;
      }
      size_t at = IndexInSheet(cell);
      if (last->count[at] != 0) continue;  // an earlier source has it
      last->count[at] = 1;
      last->sum[at] = v;
      ++last->valid;
      ++added;
    }
  }
  return added;
}

void SheetResampler::Tenths(const SheetCells& cells, int* out) {
  for (size_t i = 0; i < cells.sum.size(); ++i) {
    if (cells.count[i] == 0) {
      out[i] = mesh_cd::kNoData;
      continue;
    }
    double metres = cells.sum[i] / cells.count[i] / 100;
    out[i] = static_cast<int>(std::floor(metres * 10.0 + 0.5));
  }
}

}  // namespace dovrelt::import

// Resampling to the 50 m cell: source grids in, CD sheets of 200 × 200
// cells of 1/2400 degree of latitude by 1/1600 degree of longitude out, on
// the Tokyo datum (EPSG:4301) unless the source datum is kept.
//
// The target cells are carried to the source datum (datum_shift.hpp) and
// met there, in the 0.05" units of arc_units.hpp, so on a grid of GSI's
// (or any grid on that lattice) with the datum kept every edge and every
// overlap is exact arithmetic.
//
//   area mean (the default)  each valid source cell weighted by the area it
//       shares with the 50 m cell, as gdalwarp -r average does; a cell
//       whose valid sources cover less than half of it has no data;
//   centre mean              the plain mean of the valid source cells whose
//       centres fall inside the cell (west and south edges inside, east and
//       north edges outside), the importer's earlier rule;
//   nearest                  the source cell that holds the cell's centre
//       (a centre on a source edge takes the cell east or north of it).
//
// Sources of one kind and one cell size form a class. Per cell the finest
// class that gives the cell a value wins (finer cell area first, then kind
// by name: DEM5A before DEM5B); within a class every grid counts (GSI's
// meshes of a class do not overlap), and where grids of a class overlap
// with --nearest the one given first wins. A grid equal to one already
// taken (kind, mesh code or file name, geometry and values) counts once.
//
// Add may be called from several threads at once; the sums are integers
// (weights in 1/4096 of a square unit, values in 1/256 of a hundredth), so
// the written tenths do not depend on the order in which grids arrive. For
// the same reason a sheet's sums can be set aside and added up later: when
// the sums in memory pass the budget, the sheets touched longest ago go to
// an unnamed temporary file and are added back when the sheets are
// written, so memory stays bounded however many sheets an import covers.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/import/datum_shift.hpp"
#include "tools/import/source_grid.hpp"
#include "tools/mesh_cd/mesh_cd_writer.hpp"

namespace dovrelt::import {

enum class ResampleMode { kAreaMean, kCentreMean, kNearest };

// Values outside this range (and NaN, infinities) are no data.
constexpr double kLowestHundredths = -999850;   // -9998.5 m: GSI's -9999 and below
constexpr double kHighestHundredths = 1e7;      // 100 km
// A grid whose extent touches more sheets than this is refused (a whole
// Japan is under 5000 sheets).
constexpr long kMostSheetsPerGrid = 20000;

// The sums kept in memory before the oldest sheets are set aside: each
// sheet and class of source takes 640 KiB.
constexpr size_t kDefaultSumsBudget = size_t{96} << 20;

// The datum shifts of one thread, one per coordinate system.
class ShiftCache {
 public:
  explicit ShiftCache(DatumOptions options);
  ~ShiftCache();
  DatumShift& For(const std::string& crs);

 private:
  DatumOptions options_;
  std::map<std::string, std::unique_ptr<DatumShift>> shifts_;
};

// What the sheet index names a sheet by.
struct SheetSources {
  std::set<std::string> kinds;  // "DEM5A", "GTiff", ...
  std::set<std::string> ids;    // mesh codes or file names
};

class SheetResampler {
 public:
  explicit SheetResampler(ResampleMode mode, size_t sumsBudget = kDefaultSumsBudget);
  ~SheetResampler();
  SheetResampler(const SheetResampler&) = delete;
  SheetResampler& operator=(const SheetResampler&) = delete;

  // Whether a source of this identity, given at `order`, is to be added:
  // true when it is new; false for a repeat, except with --nearest for a
  // repeat given earlier than the copy already added (the same values at
  // a lower order then replace it, so the result never depends on which
  // copy arrived first).
  bool Claim(const std::string& identity, uint64_t order);
  // The identity of an XML mesh: kind, code, geometry and its values.
  static std::string IdentityOf(const SourceGrid& grid);

  // Adds one source grid (or one strip of a raster); `order` ranks it
  // among the inputs (lower: given earlier). Returns the number of target
  // cells it gave something to. Throws an ImportError when it cannot be
  // placed.
  long Add(const SourceGrid& grid, uint64_t order, ShiftCache& shifts);

  // After the last Add: the sheets that received anything, in code order.
  std::vector<mesh_cd::Sheet> SheetOrder();
  // One of them in tenths of a metre (row 1 first, kNoData where there is
  // none), its sources and the cells each kind gave; returns the cells with
  // data. Frees the sheet's sums. Different sheets may be taken on
  // different threads at once.
  int TakeSheet(const mesh_cd::Sheet& sheet, int* tenths, SheetSources& sources,
                std::map<std::string, long>& cellsByKind);

  // Both of the above for every sheet, in code order; `take` sees each
  // sheet with data.
  void Finish(const std::function<void(const mesh_cd::Sheet&, const int* tenths, int valid,
                                       const SheetSources&)>& take);

 private:
  struct ClassCells;
  struct SheetCells;
  struct Placement;
  int ClassOf(const SourceGrid& grid, double cellArea);
  std::shared_ptr<SheetCells> Sheet(const mesh_cd::Sheet& sheet, const std::string& id);
  void SetAsideIfOverBudget();
  long AddRow(const SourceGrid& grid, const Placement& p, int cls, uint64_t order, DatumShift& shift, long gr,
              long gc0, long gc1);

  ResampleMode mode_;
  size_t budgetLayers_;
  std::mutex lock_;  // guards the maps below, not the cells of a sheet
  std::map<std::string, uint64_t> claimed_;  // identity -> lowest order added
  std::map<std::pair<double, std::string>, int> classes_;
  std::map<mesh_cd::Sheet, std::shared_ptr<SheetCells>> sheets_;
  std::map<mesh_cd::Sheet, std::set<std::string>> ids_;
  std::atomic<size_t> layers_{0};   // class layers in memory
  std::atomic<uint64_t> clock_{0};  // orders the touches of sheets
  std::mutex asideLock_;            // guards the file and the list below
  std::FILE* aside_ = nullptr;
  std::multimap<mesh_cd::Sheet, std::pair<int, long long>> setAside_;  // class, file offset
  std::vector<std::pair<std::pair<double, std::string>, int>> ranked_;  // classes, finest first
};

}  // namespace dovrelt::import

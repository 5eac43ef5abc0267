// Sheet resampling: the target cells met in each source grid, summed per
// sheet and per class of source, and chosen per cell when the sheets are
// written.
#include "tools/import/sheet_resampler.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/import/arc_units.hpp"
#include "tools/import/tenths_rounding.hpp"

namespace dovrelt::import {

using mesh_cd::kCellsPerSide;

namespace {

constexpr int kSheetCells = kCellsPerSide * kCellsPerSide;
// Fixed-point scales of the sums: a weight in square units × 4096, a value
// in hundredths × 256. Weights on the lattice and GSI's hundredths are
// exact in them.
constexpr double kWeightScale = 4096.0;
constexpr double kValueScale = 256.0;
// Global cell numbers run over the 800 × 800 sheets that mesh codes name.
constexpr long kGlobalCells = 800L * kCellsPerSide;
// Positions beyond this (in units) are refused before any index is taken,
// and so are cells smaller than kSmallestStep (0.05 micro-second of arc),
// so that every index fits a long.
constexpr double kFarthestUnits = 1e8;
constexpr double kSmallestStep = 1e-6;
// Source columns whose overlaps with a target cell are taken once per cell.
constexpr long kHeldColumns = 16;

// The index i with origin + i × step <= a < origin + (i + 1) × step, the
// estimate corrected by exact comparisons (on the lattice the products and
// sums are whole numbers, so the comparison is exact).
long CellHolding(double origin, double step, double a) {
  long i = static_cast<long>(std::floor((a - origin) / step));
  while (origin + static_cast<double>(i + 1) * step <= a) ++i;
  while (origin + static_cast<double>(i) * step > a) --i;
  return i;
}

}  // namespace

// Rounds half away from zero, as llround does, for the magnitudes met here
// (under 2^52), without a library call per source cell.
static int64_t RoundHalfAway(double x) {
  return x >= 0 ? static_cast<int64_t>(x + 0.5) : -static_cast<int64_t>(0.5 - x);
}

// ---- per sheet ---------------------------------------------------------------

// Area and centre mean: weight and sum per cell. Nearest: weight holds the
// order + 1 of the grid that gave the value (0: none) and sum the value.
struct SheetResampler::ClassCells {
  struct Item {
    int64_t weight, sum;
  };
  std::vector<Item> cells = std::vector<Item>(kSheetCells, Item{0, 0});
};

namespace {

// Adds `from` into `into` by the method's rule.
void Merge(ResampleMode mode, int64_t& weight, int64_t& sum, int64_t fromWeight, int64_t fromSum) {
  if (fromWeight == 0) return;
  if (mode == ResampleMode::kNearest) {
    if (weight == 0 || fromWeight < weight) weight = fromWeight, sum = fromSum;
  } else {
    weight += fromWeight;
    sum += fromSum;
  }
}

}  // namespace

struct SheetResampler::SheetCells {
  std::mutex lock;
  std::map<int, ClassCells> classes;
  bool setAside = false;           // its sums went to the file: take a new one
  std::atomic<uint64_t> touched{0};
};

// A source grid in units, turned south-up: column c spans x0 + c sx to
// x0 + (c + 1) sx, row j (from the south) y0 + j sy to y0 + (j + 1) sy.
struct SheetResampler::Placement {
  double x0, sx, y0, sy;
  bool northFirst;
  bool onLattice;
  int rows, cols;

  const double* Row(const SourceGrid& g, long j) const {
    long r = northFirst ? rows - 1 - j : j;
    return g.values.data() + static_cast<size_t>(r) * static_cast<size_t>(cols);
  }
  double At(const SourceGrid& g, long j, long c) const { return Row(g, j)[c]; }
};

ShiftCache::ShiftCache(DatumOptions options) : options_(std::move(options)) {}
ShiftCache::~ShiftCache() = default;

DatumShift& ShiftCache::For(const std::string& crs) {
  auto found = shifts_.find(crs);
  if (found != shifts_.end()) return *found->second;
  return *shifts_.emplace(crs, std::make_unique<DatumShift>(crs, options_)).first->second;
}

SheetResampler::SheetResampler(ResampleMode mode, size_t sumsBudget)
    : mode_(mode), budgetLayers_(std::max<size_t>(1, sumsBudget / sizeof(ClassCells::Item) / kSheetCells)) {}

SheetResampler::~SheetResampler() {
  if (aside_ != nullptr) std::fclose(aside_);
}

bool SheetResampler::Claim(const std::string& identity, uint64_t order) {
  std::lock_guard<std::mutex> hold(lock_);
  auto [it, added] = claimed_.try_emplace(identity, order);
  if (added) return true;
  if (mode_ != ResampleMode::kNearest || order >= it->second) return false;
  it->second = order;
  return true;
}

std::string SheetResampler::IdentityOf(const SourceGrid& grid) {
  // FNV-1a over the values, a 64-bit word at a time.
  uint64_t hash = 14695981039346656037ull;
  for (double v : grid.values) {
    uint64_t word;
    std::memcpy(&word, &v, sizeof word);
    hash = (hash ^ word) * 1099511628211ull;
  }
  char text[256];
  std::snprintf(text, sizeof text, "|%d|%d|%.17g|%.17g|%.17g|%.17g|%016llx", grid.rows, grid.cols, grid.originLat,
                grid.originLon, grid.latStep, grid.lonStep, static_cast<unsigned long long>(hash));
  return grid.kind + "|" + grid.id + text;
}

int SheetResampler::ClassOf(const SourceGrid& grid, double cellArea) {
  std::lock_guard<std::mutex> hold(lock_);
  auto [it, added] = classes_.try_emplace({cellArea, grid.kind}, static_cast<int>(classes_.size()));
  return it->second;
}

std::shared_ptr<SheetResampler::SheetCells> SheetResampler::Sheet(const mesh_cd::Sheet& sheet, const std::string& id) {
  std::lock_guard<std::mutex> hold(lock_);
  ids_[sheet].insert(id);
  auto& cells = sheets_[sheet];
  if (!cells) cells = std::make_shared<SheetCells>();
  return cells;
}

// Sets aside the sheets touched longest ago until half the budget is left.
void SheetResampler::SetAsideIfOverBudget() {
  if (layers_ <= budgetLayers_) return;
  std::lock_guard<std::mutex> one(asideLock_);
  if (layers_ <= budgetLayers_) return;
  if (aside_ == nullptr && (aside_ = std::tmpfile()) == nullptr)
    throw ImportError("no temporary file to set the sums of sheets aside in");
  std::vector<std::pair<uint64_t, mesh_cd::Sheet>> oldest;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [sheet, cells] : sheets_) oldest.emplace_back(cells->touched.load(), sheet);
  }
  std::sort(oldest.begin(), oldest.end());
  for (const auto& entry : oldest) {
    if (layers_ <= budgetLayers_ / 2) break;
    std::shared_ptr<SheetCells> cells;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = sheets_.find(entry.second);
      if (found == sheets_.end()) continue;
      cells = std::move(found->second);
      sheets_.erase(found);
    }
    std::lock_guard<std::mutex> hold(cells->lock);
    cells->setAside = true;
    for (auto& [cls, layer] : cells->classes) {
      if (std::fseek(aside_, 0, SEEK_END) != 0) throw ImportError("cannot set the sums of a sheet aside");
      long long at = std::ftell(aside_);
      size_t bytes = layer.cells.size() * sizeof(ClassCells::Item);
      if (std::fwrite(layer.cells.data(), 1, bytes, aside_) != bytes)
        throw ImportError("no room to set the sums of a sheet aside");
      setAside_.emplace(entry.second, std::make_pair(cls, at));
      --layers_;
    }
    cells->classes.clear();
  }
}

// ---- adding a grid -------------------------------------------------------------

long SheetResampler::Add(const SourceGrid& grid, uint64_t order, ShiftCache& shifts) {
  if (grid.rows <= 0 || grid.cols <= 0 || grid.values.size() != static_cast<size_t>(grid.rows) * grid.cols)
    throw ImportError(grid.label + ": a grid without cells");
  if (!(grid.lonStep > 0) || !(grid.latStep != 0) || !std::isfinite(grid.latStep) || !std::isfinite(grid.lonStep))
    throw ImportError(grid.label + ": a grid whose cells have no size or run west");
  Placement p{};
  p.onLattice = true;
  p.rows = grid.rows, p.cols = grid.cols;
  p.sx = StepToUnits(grid.lonStep, p.onLattice);
  p.sy = StepToUnits(std::fabs(grid.latStep), p.onLattice);
  p.x0 = ToUnits(grid.originLon, kLonOriginDegrees, p.onLattice);
  p.northFirst = grid.latStep < 0;
  double edge = ToUnits(grid.originLat, 0.0, p.onLattice);
  p.y0 = p.northFirst ? edge - grid.rows * p.sy : edge;
  double x1 = p.x0 + grid.cols * p.sx, y1 = p.y0 + grid.rows * p.sy;
  auto near = [](double u) { return std::fabs(u) < kFarthestUnits; };
  if (!(p.sx >= kSmallestStep && p.sy >= kSmallestStep) || !(near(p.x0) && near(x1) && near(p.y0) && near(y1)))
    throw ImportError(grid.label + ": a grid outside the range of mesh codes");

  DatumShift& shift = shifts.For(grid.crs);
  // The target cells that can meet the grid: its outline carried to the
  // target datum, one cell wider on every side.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  constexpr int kSteps = 8;
  for (int i = 0; i <= kSteps; ++i)
    for (int e = 0; e < 4; ++e) {
      double t = static_cast<double>(i) / kSteps;
      double x = e < 2 ? p.x0 + t * (x1 - p.x0) : (e == 2 ? p.x0 : x1);
      double y = e < 2 ? (e == 0 ? p.y0 : y1) : p.y0 + t * (y1 - p.y0);
      if (!shift.ToTarget(x, y)) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  if (minX > maxX || !(std::fabs(minX) < kFarthestUnits && std::fabs(maxX) < kFarthestUnits &&
                       std::fabs(minY) < kFarthestUnits && std::fabs(maxY) < kFarthestUnits))
    return 0;
  long gc0 = std::max(0L, static_cast<long>(std::floor(minX / kCellLonUnits)) - 1);
  long gc1 = std::min(kGlobalCells - 1, static_cast<long>(std::floor(maxX / kCellLonUnits)) + 1);
  long gr0 = std::max(0L, static_cast<long>(std::floor(minY / kCellLatUnits)) - 1);
  long gr1 = std::min(kGlobalCells - 1, static_cast<long>(std::floor(maxY / kCellLatUnits)) + 1);
  if (gc0 > gc1 || gr0 > gr1) return 0;
  long sheets = (gr1 / kCellsPerSide - gr0 / kCellsPerSide + 1) * (gc1 / kCellsPerSide - gc0 / kCellsPerSide + 1);
  if (sheets > kMostSheetsPerGrid)
    throw ImportError(grid.label + ": covers " + std::to_string(sheets) + " sheets, more than the " +
                      std::to_string(kMostSheetsPerGrid) + " one input may");

  int cls = ClassOf(grid, p.sx * p.sy);
  long given = 0;
  for (long gr = gr0; gr <= gr1; ++gr)
    for (long a = gc0; a <= gc1; a = (a / kCellsPerSide + 1) * kCellsPerSide) {
      long b = std::min(gc1, (a / kCellsPerSide + 1) * kCellsPerSide - 1);
      given += AddRow(grid, p, cls, order, shift, gr, a, b);
    }
  SetAsideIfOverBudget();
  return given;
}

// Target cells gc0..gc1 of row gr (one sheet's part of the row): computed
// here, then added to the sheet under its lock.
long SheetResampler::AddRow(const SourceGrid& grid, const Placement& p, int cls, uint64_t order, DatumShift& shift,
                            long gr, long gc0, long gc1) {
  int64_t weight[kCellsPerSide], sum[kCellsPerSide];
  long given = 0;
  for (long gc = gc0; gc <= gc1; ++gc) {
    size_t k = static_cast<size_t>(gc - gc0);
    weight[k] = sum[k] = 0;
    double dx, dy;
    if (!shift.ShiftAt(gr, gc, dx, dy)) continue;
    // The target cell in source units.
    double cx0 = static_cast<double>(gc) * kCellLonUnits + dx, cx1 = cx0 + kCellLonUnits;
    double cy0 = static_cast<double>(gr) * kCellLatUnits + dy, cy1 = cy0 + kCellLatUnits;
    if (mode_ == ResampleMode::kNearest) {
      long c = CellHolding(p.x0, p.sx, cx0 + kCellLonUnits / 2);
      long j = CellHolding(p.y0, p.sy, cy0 + kCellLatUnits / 2);
      if (c < 0 || c >= p.cols || j < 0 || j >= p.rows) continue;
      double v = p.At(grid, j, c);
      if (!(v > kLowestHundredths && v < kHighestHundredths)) continue;
      weight[k] = static_cast<int64_t>(order) + 1;
      sum[k] = RoundHalfAway(v * kValueScale);
      ++given;
      continue;
    }
    long c0, c1, j0, j1;
    if (mode_ == ResampleMode::kAreaMean) {
      c0 = CellHolding(p.x0, p.sx, cx0), c1 = CellHolding(p.x0, p.sx, cx1);
      j0 = CellHolding(p.y0, p.sy, cy0), j1 = CellHolding(p.y0, p.sy, cy1);
    } else {
      // Centres in [cx0, cx1) × [cy0, cy1).
      double hx = p.x0 + p.sx / 2, hy = p.y0 + p.sy / 2;
      c0 = CellHolding(hx, p.sx, cx0), c1 = CellHolding(hx, p.sx, cx1);
      j0 = CellHolding(hy, p.sy, cy0), j1 = CellHolding(hy, p.sy, cy1);
      if (hx + static_cast<double>(c0) * p.sx < cx0) ++c0;
      if (hx + static_cast<double>(c1) * p.sx >= cx1) --c1;
      if (hy + static_cast<double>(j0) * p.sy < cy0) ++j0;
      if (hy + static_cast<double>(j1) * p.sy >= cy1) --j1;
    }
    c0 = std::max(c0, 0L), c1 = std::min(c1, static_cast<long>(p.cols) - 1);
    j0 = std::max(j0, 0L), j1 = std::min(j1, static_cast<long>(p.rows) - 1);
    int64_t w = 0, s = 0;
    if (mode_ == ResampleMode::kAreaMean) {
      // The overlap of each source column is the same in every row: taken
      // once while the columns fit the buffer (a source cell down to a
      // tenth of the 50 m cell), else per cell by the same expression.
      double columnOverlap[kHeldColumns];
      const bool held = c1 - c0 < kHeldColumns;
      auto overlapX = [&](long c) {
        return std::min(cx1, p.x0 + static_cast<double>(c + 1) * p.sx) -
               std::max(cx0, p.x0 + static_cast<double>(c) * p.sx);
      };
      if (held)
        for (long c = c0; c <= c1; ++c) columnOverlap[c - c0] = overlapX(c);
      for (long j = j0; j <= j1; ++j) {
        double oy = std::min(cy1, p.y0 + static_cast<double>(j + 1) * p.sy) -
                    std::max(cy0, p.y0 + static_cast<double>(j) * p.sy);
        if (oy <= 0) continue;
        const double* row = p.Row(grid, j);
        for (long c = c0; c <= c1; ++c) {
          double v = row[c];
          if (!(v > kLowestHundredths && v < kHighestHundredths)) continue;
          double ox = held ? columnOverlap[c - c0] : overlapX(c);
          if (ox <= 0) continue;
          int64_t wq = RoundHalfAway(ox * oy * kWeightScale);
          w += wq;
          s += wq * RoundHalfAway(v * kValueScale);
        }
      }
    } else {
      for (long j = j0; j <= j1; ++j) {
        const double* row = p.Row(grid, j);
        for (long c = c0; c <= c1; ++c) {
          double v = row[c];
          if (!(v > kLowestHundredths && v < kHighestHundredths)) continue;
          int64_t wq = static_cast<int64_t>(kWeightScale);
          w += wq;
          s += wq * RoundHalfAway(v * kValueScale);
        }
      }
    }
    if (w == 0) continue;
    weight[k] = w, sum[k] = s;
    ++given;
  }
  if (given == 0) return 0;

  mesh_cd::Sheet sheet{static_cast<int>(gr / kCellsPerSide), static_cast<int>(gc0 / kCellsPerSide)};
  for (;;) {
    std::shared_ptr<SheetCells> cells = Sheet(sheet, grid.id);
    std::lock_guard<std::mutex> hold(cells->lock);
    if (cells->setAside) continue;  // gone to the file meanwhile: a new one
    cells->touched = ++clock_;
    auto [layer, added] = cells->classes.try_emplace(cls);
    if (added) ++layers_;
    std::vector<ClassCells::Item>& into = layer->second.cells;
    size_t row = static_cast<size_t>(kCellsPerSide - 1 - gr % kCellsPerSide) * kCellsPerSide;
    for (long gc = gc0; gc <= gc1; ++gc) {
      size_t k = static_cast<size_t>(gc - gc0), at = row + static_cast<size_t>(gc % kCellsPerSide);
      Merge(mode_, into[at].weight, into[at].sum, weight[k], sum[k]);
    }
    break;
  }
  return given;
}

// ---- writing -------------------------------------------------------------------

std::vector<mesh_cd::Sheet> SheetResampler::SheetOrder() {
  // Classes finest first, then by kind.
  ranked_.assign(classes_.begin(), classes_.end());
  std::sort(ranked_.begin(), ranked_.end());
  std::vector<std::pair<std::string, mesh_cd::Sheet>> codes;
  for (const auto& entry : ids_) codes.emplace_back(entry.first.Code(), entry.first);
  std::sort(codes.begin(), codes.end());
  std::vector<mesh_cd::Sheet> order;
  for (const auto& entry : codes) order.push_back(entry.second);
  return order;
}

int SheetResampler::TakeSheet(const mesh_cd::Sheet& sheet, int* tenths, SheetSources& sources,
                              std::map<std::string, long>& cellsByKind) {
  std::shared_ptr<SheetCells> cells;
  auto found = sheets_.find(sheet);
  if (found != sheets_.end()) cells = std::move(found->second);
  if (!cells) cells = std::make_shared<SheetCells>();
  // The sums set aside, added back.
  auto range = setAside_.equal_range(sheet);
  if (range.first != range.second) {
    ClassCells back;
    std::lock_guard<std::mutex> one(asideLock_);
    for (auto it = range.first; it != range.second; ++it) {
      size_t bytes = back.cells.size() * sizeof(ClassCells::Item);
      if (std::fseek(aside_, static_cast<long>(it->second.second), SEEK_SET) != 0 ||
          std::fread(back.cells.data(), 1, bytes, aside_) != bytes)
        throw ImportError("cannot read back the sums of sheet " + sheet.Code());
      std::vector<ClassCells::Item>& into = cells->classes[it->second.first].cells;
      for (size_t i = 0; i < into.size(); ++i)
        Merge(mode_, into[i].weight, into[i].sum, back.cells[i].weight, back.cells[i].sum);
    }
  }
  std::vector<const ClassCells*> layers;
  std::vector<const std::string*> kinds;
  for (const auto& [key, cls] : ranked_) {
    auto layer = cells->classes.find(cls);
    if (layer == cells->classes.end()) continue;
    layers.push_back(&layer->second);
    kinds.push_back(&key.second);
  }
  const int64_t half = static_cast<int64_t>(kCellAreaUnits * kWeightScale);  // twice the weight of half a cell
  std::vector<long> won(layers.size(), 0);
  int valid = 0;
  for (int i = 0; i < kSheetCells; ++i) {
    tenths[i] = mesh_cd::kNoData;
    for (size_t l = 0; l < layers.size(); ++l) {
      const ClassCells::Item& item = layers[l]->cells[static_cast<size_t>(i)];
      bool has = mode_ == ResampleMode::kAreaMean ? 2 * item.weight >= half : item.weight > 0;
      if (!has) continue;
      int64_t den = mode_ == ResampleMode::kNearest ? static_cast<int64_t>(kValueScale)
                                                    : item.weight * static_cast<int64_t>(kValueScale);
      tenths[i] = static_cast<int>(TenthsOfHundredths(item.sum, den));
      ++won[l];
      ++valid;
      break;
    }
  }
  auto ids = ids_.find(sheet);
  if (ids != ids_.end()) sources.ids = ids->second;
  for (size_t l = 0; l < layers.size(); ++l)
    if (won[l] > 0) {
      sources.kinds.insert(*kinds[l]);
      cellsByKind[*kinds[l]] += won[l];
    }
  return valid;
}

void SheetResampler::Finish(const std::function<void(const mesh_cd::Sheet&, const int*, int, const SheetSources&)>&
                                take) {
  std::vector<int> tenths(kSheetCells);
  std::map<std::string, long> byKind;
  for (const mesh_cd::Sheet& sheet : SheetOrder()) {
    SheetSources sources;
    int valid = TakeSheet(sheet, tenths.data(), sources, byKind);
    if (valid > 0) take(sheet, tenths.data(), valid, sources);
  }
}

}  // namespace dovrelt::import

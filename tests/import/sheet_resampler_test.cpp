// The resampler as a unit: small grids placed in 0.05" units against the
// 50 m cells of sheet 533945 (south-west corner 35°40' N, 139°37'30" E), the
// datum kept, and the tenths each case must give, worked out by hand; the
// rounding of hundredths to tenths; repeats and the finest source.
#include "tools/import/sheet_resampler.hpp"

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/import/datum_shift.hpp"
#include "tools/import/tenths_rounding.hpp"

namespace dovrelt::import {
namespace {

using mesh_cd::kCellsPerSide;
using mesh_cd::kNoData;

// The sheet's south-west corner in units: 35°40' × 72000 and (139°37'30" −
// 100°) × 72000.
constexpr double kSouth = 2568000, kWest = 2853000;
const double N = SourceGrid::NoData();

// A grid of `cols` × `rows` cells of sx × sy units whose south-west corner
// is (x, y) units from the sheet's; values in hundredths, north row first.
SourceGrid Grid(double x, double y, double sx, double sy, int cols, int rows, std::vector<double> values,
                std::string kind = "DEM5A", std::string id = "g") {
  SourceGrid g;
  g.label = id;
  g.kind = kind;
  g.id = id;
  g.crs = "EPSG:6668";
  g.cols = cols, g.rows = rows;
  g.originLon = 100.0 + (kWest + x) / 72000.0;
  g.originLat = (kSouth + y + rows * sy) / 72000.0;
  g.lonStep = sx / 72000.0;
  g.latStep = -sy / 72000.0;
  g.values = std::move(values);
  return g;
}

// The written tenths per sheet code, row 1 (north) first.
std::map<std::string, std::vector<int>> Resample(ResampleMode mode, const std::vector<SourceGrid>& grids,
                                                 size_t budget = kDefaultSumsBudget) {
  SheetResampler resampler(mode, budget);
  DatumOptions keep;
  keep.keepDatum = true;
  ShiftCache shifts(keep);
  uint64_t order = 0;
  for (const SourceGrid& g : grids) resampler.Add(g, order++, shifts);
  std::map<std::string, std::vector<int>> sheets;
  resampler.Finish([&](const mesh_cd::Sheet& sheet, const int* tenths, int, const SheetSources&) {
    sheets[sheet.Code()].assign(tenths, tenths + kCellsPerSide * kCellsPerSide);
  });
  return sheets;
}

// Cell (i, j) of a sheet counted from its south-west cell.
int Cell(const std::map<std::string, std::vector<int>>& sheets, const std::string& code, int i, int j) {
  auto found = sheets.find(code);
  if (found == sheets.end()) return kNoData;
  return found->second[static_cast<size_t>((kCellsPerSide - 1 - i) * kCellsPerSide + j)];
}

struct Probe {
  int i, j;
  int tenths;
};

struct Case {
  const char* what;
  ResampleMode mode;
  SourceGrid grid;
  std::vector<Probe> probes;  // in sheet 533945
};

TEST(SheetResampler, ExactCellsAndOverlaps) {
  const ResampleMode area = ResampleMode::kAreaMean, centre = ResampleMode::kCentreMean,
                     nearest = ResampleMode::kNearest;
  const std::vector<Case> cases = {
      {"one source cell is one 50 m cell", area, Grid(0, 0, 45, 30, 1, 1, {12345}), {{0, 0, 1235}, {0, 1, kNoData}}},
      // Centre (45, 15) on the west edge of cell (0, 1): inside it, not in (0, 0).
      {"centre on a west edge", centre, Grid(40, 10, 10, 10, 1, 1, {700}), {{0, 1, 70}, {0, 0, kNoData}}},
      // Centre (15, 30) on the south edge of cell (1, 0).
      {"centre on a south edge", centre, Grid(10, 25, 10, 10, 1, 1, {700}), {{1, 0, 70}, {0, 0, kNoData}}},
      // Centres (22.5, 15) ... on the edge between source rows: the north one.
      {"nearest on a source edge", nearest, Grid(0, 10, 45, 5, 1, 2, {200, 100}), {{0, 0, 20}}},
      // Source columns 30 units wide: cell (0, 0) takes 30 of column 0 and 15 of
      // column 1: (30 × 100 + 15 × 400) / 45 = 200; cell (0, 1) 15 of column 1
      // and 30 of column 2: (15 × 400 + 30 × 700) / 45 = 600.
      {"a source cell straddling two", area, Grid(0, 0, 30, 30, 3, 1, {10000, 40000, 70000}),
       {{0, 0, 2000}, {0, 1, 6000}}},
      // The middle cell of 3 × 3 cells of 30 × 20 units meets four 50 m cells
      // by 15 × 10 each: 150 × 90.00 / 1350 = 10.00 over a ground of 0.
      {"a source cell straddling four", area,
       Grid(0, 0, 30, 20, 3, 3, {0, 0, 0, 0, 9000, 0, 0, 0, 0}),
       {{0, 0, 100}, {0, 1, 100}, {1, 0, 100}, {1, 1, 100}}},
      // One cell of 100 × 40 units from (20, 10) meets six: (0, 0) by 25 × 20,
      // half of the cell not reached; (1, 1) by 45 × 20 of 1350.
      {"a source cell straddling six", area, Grid(20, 10, 100, 40, 1, 1, {5000}),
       {{0, 0, kNoData}, {0, 1, 500}, {1, 1, 500}, {0, 2, kNoData}, {1, 2, kNoData}}},
      {"a cell exactly half covered has data", area, Grid(0, 0, 45, 15, 1, 1, {-123}), {{0, 0, -12}}},
      {"a cell less than half covered has none", area, Grid(0, 0, 45, 14, 1, 1, {-123}), {{0, 0, kNoData}}},
      // No data inside: the mean of the valid rest, as long as it covers half.
      {"no-data cells weigh nothing", area, Grid(0, 0, 15, 30, 3, 1, {N, 300, 600}), {{0, 0, 45}}},
      {"too little valid data", area, Grid(0, 0, 15, 30, 3, 1, {N, N, 600}), {{0, 0, kNoData}}},
      {"out-of-range values are no data", nearest, Grid(0, 0, 45, 30, 2, 1, {1e300, -1e7}),
       {{0, 0, kNoData}, {0, 1, kNoData}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sheets = Resample(c.mode, {c.grid});
    for (const Probe& p : c.probes) EXPECT_EQ(p.tenths, Cell(sheets, "533945", p.i, p.j)) << p.i << "," << p.j;
  }
}

TEST(SheetResampler, SheetCornerSplitsAmongFourSheets) {
  // Four source cells, one 50 m cell each, around the sheet's south-west corner.
  for (ResampleMode mode : {ResampleMode::kAreaMean, ResampleMode::kCentreMean, ResampleMode::kNearest}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto sheets = Resample(mode, {Grid(-45, -30, 45, 30, 2, 2, {100, 200, 300, 400})});
    EXPECT_EQ(4u, sheets.size());
    EXPECT_EQ(10, Cell(sheets, "533944", 0, 199));   // west
    EXPECT_EQ(20, Cell(sheets, "533945", 0, 0));
    EXPECT_EQ(30, Cell(sheets, "533934", 199, 199)); // south-west
    EXPECT_EQ(40, Cell(sheets, "533935", 199, 0));   // south
  }
}

TEST(SheetResampler, TenthsRoundHalfAwayFromZero) {
  const struct {
    int64_t hundredths;
    int64_t tenths;
  } table[] = {{109995, 11000}, {12345, 1235}, {105, 11},   {-5, -1},  {-123, -12},      {-125, -13},
               {104, 10},       {0, 0},        {-4, 0},     {-6, -1},  {-126, -13},      {-15, -2},
               {999990, 99999}, {-999900, -99990}};
  for (const auto& row : table) EXPECT_EQ(row.tenths, TenthsOfHundredths(row.hundredths, 1)) << row.hundredths;
  // A mean: (1 + 2) / 2 = 1.5 hundredths rounds to 0 tenths; 15 / 2 = 7.5 to 1.
  EXPECT_EQ(0, TenthsOfHundredths(3, 2));
  EXPECT_EQ(1, TenthsOfHundredths(15, 2));
  EXPECT_EQ(-1, TenthsOfHundredths(-10, 2));
}

TEST(SheetResampler, FinestClassWinsAndRepeatsCountOnce) {
  // DEM10B (8 units) of 100.00 over the whole cell, DEM5A (4 units) of 200.00
  // over 44 of the first cell's 45 units: the 5 m value wins there, 10 m in
  // the next cell.
  std::vector<double> coarse(static_cast<size_t>(12 * 4), 10000), fine(static_cast<size_t>(11 * 8), 20000);
  SourceGrid dem10 = Grid(0, 0, 8, 8, 12, 4, coarse, "DEM10B", "a"), dem5 = Grid(0, 0, 4, 4, 11, 8, fine, "DEM5A", "b");
  for (ResampleMode mode : {ResampleMode::kAreaMean, ResampleMode::kCentreMean, ResampleMode::kNearest}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto sheets = Resample(mode, {dem10, dem5});
    EXPECT_EQ(2000, Cell(sheets, "533945", 0, 0));
    EXPECT_EQ(1000, Cell(sheets, "533945", 0, 1));
  }
  SheetResampler resampler(ResampleMode::kAreaMean);
  EXPECT_TRUE(resampler.Claim(SheetResampler::IdentityOf(dem5), 5));
  EXPECT_FALSE(resampler.Claim(SheetResampler::IdentityOf(dem5), 7));
  EXPECT_FALSE(resampler.Claim(SheetResampler::IdentityOf(dem5), 3));  // a mean counts it once, whatever came first
  SourceGrid changed = dem5;
  changed.values[3] = 1;
  EXPECT_TRUE(resampler.Claim(SheetResampler::IdentityOf(changed), 8));
  // With --nearest a copy given earlier replaces the later one.
  SheetResampler nearest(ResampleMode::kNearest);
  EXPECT_TRUE(nearest.Claim(SheetResampler::IdentityOf(dem5), 5));
  EXPECT_FALSE(nearest.Claim(SheetResampler::IdentityOf(dem5), 7));
  EXPECT_TRUE(nearest.Claim(SheetResampler::IdentityOf(dem5), 3));
  EXPECT_FALSE(nearest.Claim(SheetResampler::IdentityOf(dem5), 4));
}

TEST(SheetResampler, NearestTakesTheSourceGivenFirstWithinAClass) {
  SourceGrid first = Grid(0, 0, 45, 30, 1, 1, {100}, "DEM5A", "x"), second = Grid(0, 0, 45, 30, 1, 1, {900}, "DEM5A", "y");
  for (bool reversed : {false, true}) {
    SheetResampler resampler(ResampleMode::kNearest);
    DatumOptions keep;
    keep.keepDatum = true;
    ShiftCache shifts(keep);
    // The order given, not the order of arrival, decides.
    if (reversed) resampler.Add(second, 2, shifts), resampler.Add(first, 1, shifts);
    else resampler.Add(first, 1, shifts), resampler.Add(second, 2, shifts);
    int got = kNoData;
    resampler.Finish([&](const mesh_cd::Sheet&, const int* tenths, int, const SheetSources&) {
      got = tenths[(kCellsPerSide - 1) * kCellsPerSide];
    });
    EXPECT_EQ(10, got);
  }
}

// The interpolated shift against EPSG:15483 itself, at cell centres all
// over sheets from Hokkaido to Okinawa: within 1 mm.
TEST(SheetResampler, LatticeShiftStaysWithinAMillimetreOfTheOperation) {
  DatumOptions carry;
  DatumShift shift("EPSG:6668", carry);
  PJ_CONTEXT* context = proj_context_create();
  PJ* raw = proj_create(context, "urn:ogc:def:coordinateOperation:EPSG::15483");
  ASSERT_NE(nullptr, raw);
  PJ* op = proj_normalize_for_visualization(context, raw);
  proj_destroy(raw);
  double worst = 0;
  for (const char* code : {"644142", "533945", "503033", "392725"}) {
    mesh_cd::Sheet sheet = *mesh_cd::ParseCode(code);
    for (int i = 0; i < kCellsPerSide; i += 7)
      for (int j = 0; j < kCellsPerSide; j += 3) {
        long gr = static_cast<long>(sheet.lat) * kCellsPerSide + i, gc = static_cast<long>(sheet.lon) * kCellsPerSide + j;
        double dx, dy;
        ASSERT_TRUE(shift.ShiftAt(gr, gc, dx, dy));
        double lon = 100.0 + (gc + 0.5) * 45.0 / 72000.0, lat = (gr + 0.5) * 30.0 / 72000.0;
        PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
        double ex = (c.xy.x - lon) * 72000.0, ey = (c.xy.y - lat) * 72000.0;
        // A unit (0.05") is 1.54 m of latitude, less of longitude.
        worst = std::max(worst, std::hypot(dx - ex, dy - ey) * 1.55);
      }
  }
  EXPECT_LT(worst, 0.001);
  proj_destroy(op);
  proj_context_destroy(context);
}

// A shift kept by a worker for a whole import meets far more sheets than
// it keeps lattices for: the shifts at a sheet it comes back to, after the
// lattices were dropped, are those of a shift that never left it.
TEST(SheetResampler, LatticesDroppedAndBuiltAgainGiveTheSameShifts) {
  DatumOptions carry;
  DatumShift walked("EPSG:6668", carry);
  const mesh_cd::Sheet first = *mesh_cd::ParseCode("533945");
  auto at = [](DatumShift& shift, const mesh_cd::Sheet& sheet, int i, int j) {
    double dx = 0, dy = 0;
    EXPECT_TRUE(shift.ShiftAt(static_cast<long>(sheet.lat) * kCellsPerSide + i,
                              static_cast<long>(sheet.lon) * kCellsPerSide + j, dx, dy));
    return std::make_pair(dx, dy);
  };
  auto before = at(walked, first, 17, 123);
  for (int k = 1; k <= 150; ++k) at(walked, mesh_cd::Sheet{first.lat + k % 10, first.lon + k / 10}, 5, 5);
  DatumShift fresh("EPSG:6668", carry);
  for (auto [i, j] : {std::pair{17, 123}, {0, 0}, {199, 199}, {100, 37}}) {
    auto again = at(walked, first, i, j), expected = at(fresh, first, i, j);
    EXPECT_EQ(expected.first, again.first);
    EXPECT_EQ(expected.second, again.second);
  }
  EXPECT_EQ(at(fresh, first, 17, 123), before);
}

// Sums set aside to the file when over the budget come back whole: the
// same sheets as with room for everything, in every method, for grids
// that come back to sheets already set aside.
TEST(SheetResampler, SumsSetAsideComeBackWhole) {
  std::vector<SourceGrid> grids;
  for (int i = 0; i < 6; ++i) {
    std::vector<double> values(static_cast<size_t>(40 * 30));
    for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<double>((k * 37 + i * 101) % 5000);
    // Strips across four sheets, every other one on the sheets of the first.
    grids.push_back(Grid(-4000 + (i % 2) * 45, -300 + i * 7, 200, 20, 40, 30, values, "DEM5A", "g" + std::to_string(i)));
  }
  for (ResampleMode mode : {ResampleMode::kAreaMean, ResampleMode::kCentreMean, ResampleMode::kNearest}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto roomy = Resample(mode, grids), tight = Resample(mode, grids, 1);
    EXPECT_GE(roomy.size(), 4u);
    EXPECT_TRUE(roomy == tight);
  }
}

}  // namespace
}  // namespace dovrelt::import

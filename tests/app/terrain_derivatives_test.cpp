// Cell spacing and per-cell derivatives: exact bits for the worked cell,
// the compass of aspects, and the neighbour rule at edges and gaps.
#include "app/terrain_derivatives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

// A grid whose data fill rows and columns 1..kSize, every element of the
// block 0..kSize GridMissing, with cell (kMid, kMid) and its four neighbours set.
class Neighbourhood : public ::testing::Test {
 protected:
  static constexpr int16_t kSize = 5;
  static constexpr int16_t kMid = 3;

  static void SetUpTestSuite() {
    grid_ = new ElevationGrid;
    CreateElevationGrid(*grid_);
  }
  static void TearDownTestSuite() {
    delete grid_;
    grid_ = nullptr;
  }
  void SetUp() override {
    // Clear more than the block, so that a test's decoys beyond it go too.
    for (int32_t r = 0; r <= kSize + 1; ++r)
      for (int32_t c = 0; c <= kSize + 1; ++c) GridElement(*grid_, r, c) = 0;
    FillWithGridMissing(*grid_, kSize, kSize);
  }

  // Cell (i, j) = centre, then its neighbours.
  void Place(int16_t i, int16_t j, float centre, float n, float s, float e, float w) {
    GridElement(*grid_, i, j) = centre;
    GridElement(*grid_, i + 1, j) = n;
    GridElement(*grid_, i - 1, j) = s;
    GridElement(*grid_, i, j + 1) = e;
    GridElement(*grid_, i, j - 1) = w;
  }
  CellValues At(int16_t i, int16_t j, const CellSpacing& spacing) {
    return ComputeCellValues(*grid_, kSize, kSize, spacing, i, j);
  }

  static ElevationGrid* grid_;
};
ElevationGrid* Neighbourhood::grid_ = nullptr;

const CellSpacing kMidLatitude = {56.699291409256915, 46.22369953686898};
// Round numbers, so that differences of whole spacings are exact.
const CellSpacing kRound = {50, 40};

void ExpectSameValues(const CellValues& expected, const CellValues& actual) {
  EXPECT_EQ(expected.h, actual.h);
  EXPECT_EQ(expected.e_l, actual.e_l);
  EXPECT_EQ(expected.e_m, actual.e_m);
  EXPECT_EQ(expected.kei, actual.kei);
  EXPECT_EQ(expected.hou, actual.hou);
  EXPECT_EQ(expected.lap, actual.lap);
}

// ---- cell spacing ----------------------------------------------------------

TEST(CellSpacing, MeanLatitudeOfTheExtent) {
  // The worked latitude, reached as the mean of an extent, to the bit.
  DataExtent extent;
  extent.latmin = 35.0;
  extent.latmax = 36.0;
  CellSpacing s = ComputeCellSpacing(extent);
  EXPECT_EQ(56.699291409256915, s.dx);
  EXPECT_EQ(46.22369953686898, s.dy);
  CellSpacing same = ComputeCellSpacing(35.5, 35.5);
  EXPECT_EQ(s.dx, same.dx);
  EXPECT_EQ(s.dy, same.dy);
}

TEST(CellSpacing, Equator) {
  // No cell on the CD lies here, but an empty run computes it (its extent is
  // 1000 / -1000, mean 0) before it stops.
  CellSpacing s = ComputeCellSpacing(DataExtent{});
  EXPECT_NEAR(69.5666, s.dx, 1e-4);
  EXPECT_NEAR(46.0673, s.dy, 1e-4);
  EXPECT_EQ(69.56660960708902, s.dx);
  EXPECT_EQ(46.067264159829904, s.dy);
}

// ---- exact cells -----------------------------------------------------------

struct ExactCase {
  const char* name;
  float n, s, e, w;
  double e_l, e_m, kei, hou;
};

TEST_F(Neighbourhood, CellsToTheBit) {
  // Expected bits from an independent emulation of the steps: each step one
  // expression at 64-bit precision, rounded once to double when stored.
  const ExactCase cases[] = {
      // Carried in double throughout, the last step would give ...582.
      {"worked cell, falls south-south-west", 101, 99, 100.5f, 99.5f, -0.008818452357561004,
       -0.021633923939869404, 1.3383112531297396, 202.17686507360585},
      // The quotient's angle is negative and goes round by P2 (without that
      // step the bearing comes out 140.81160146147988).
      {"falls south-east", 101, 99, 99, 101, 0.01763690471512201, -0.021633923939869404, 1.5988321961299607,
       140.81160146147994},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    Place(kMid, kMid, 100, c.n, c.s, c.e, c.w);
    CellValues v = At(kMid, kMid, ComputeCellSpacing(35.5, 35.5));
    EXPECT_EQ(100.0f, v.h);
    EXPECT_EQ(c.e_l, v.e_l);
    EXPECT_EQ(c.e_m, v.e_m);
    EXPECT_EQ(c.kei, v.kei);
    EXPECT_EQ(c.hou, v.hou);
    EXPECT_EQ(0.0, v.lap);
  }
}

// ---- directions ------------------------------------------------------------

struct PureCase {
  const char* name;
  float n, s, e, w;
  double e_l, e_m, hou, lap;
};

TEST_F(Neighbourhood, LevelGroundAndTheFourPureDirections) {
  const float M = GridMissing;
  const PureCase cases[] = {
      {"level", 100, 100, 100, 100, 0, 0, 0, 0},
      {"all neighbours missing", M, M, M, M, 0, 0, 0, 0},
      {"falls east", 100, 100, 90, 110, 0.2, 0, 90, 0},
      {"falls south", 108, 92, 100, 100, 0, -0.2, 180, 0},
      {"falls west", 100, 100, 110, 90, -0.2, 0, 270, 0},
      {"falls north", 92, 108, 100, 100, 0, 0.2, 0, 0},
  };
  for (const PureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Place(kMid, kMid, 100, c.n, c.s, c.e, c.w);
    CellValues v = At(kMid, kMid, kRound);
    EXPECT_EQ(c.e_l, v.e_l);
    EXPECT_EQ(c.e_m, v.e_m);
    EXPECT_EQ(c.hou, v.hou);
    EXPECT_EQ(c.lap, v.lap);
    EXPECT_EQ(c.e_l == 0 && c.e_m == 0, v.kei == 0) << v.kei;
  }
}

struct CompassCase {
  float n, s, e, w;
};

TEST_F(Neighbourhood, AspectAndSlopeAllRoundTheCompass) {
  // Against atan2 of the downhill vector (east = e_l, north = e_m). The
  // program's P is a little above pi, which moves a result by about 1e-8 deg.
  const CompassCase cases[] = {
      {99, 101, 99, 101},   // north-east
      {101, 99, 99, 101},   // south-east
      {101, 99, 101, 99},   // south-west
      {99, 101, 101, 99},   // north-west
      {90, 110, 99, 101},   // a little east of north
      {90, 110, 101, 99},   // a little west of north
      {110, 90, 99, 101},   // a little east of south
      {110, 90, 101, 99},   // a little west of south
      {99, 101, 90, 110},   // a little north of east
      {101, 99, 90, 110},   // a little south of east
      {99, 101, 110, 90},   // a little north of west
      {101, 99, 110, 90},   // a little south of west
      {130, 70, 100, 100},  // steep, due south
  };
  for (const CompassCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N " << c.n << " S " << c.s << " E " << c.e << " W " << c.w);
    Place(kMid, kMid, 100, c.n, c.s, c.e, c.w);
    CellValues v = At(kMid, kMid, kMidLatitude);
    double east = (c.w - c.e) / (2 * kMidLatitude.dx), north = (c.s - c.n) / (2 * kMidLatitude.dy);
    EXPECT_DOUBLE_EQ(east, v.e_l);
    EXPECT_DOUBLE_EQ(north, v.e_m);
    double bearing = std::atan2(east, north) * 180 / M_PI;
    if (bearing < 0) bearing += 360;
    EXPECT_NEAR(bearing, v.hou, 1e-6);
    EXPECT_GE(v.hou, 0);
    EXPECT_LT(v.hou, 360);
    EXPECT_NEAR(std::atan(std::hypot(east, north)) * 180 / M_PI, v.kei, 1e-6);
  }
}

TEST_F(Neighbourhood, OneInOneIsJustBelowFortyFiveDegrees) {
  // W - E = 2 dx: e_l = 1 exactly; the slope in the program's degrees is
  // 45 * pi / P, a few billionths short of 45.
  Place(kMid, kMid, 100, 100, 100, 50, 150);
  CellValues v = At(kMid, kMid, kRound);
  EXPECT_EQ(1.0, v.e_l);
  EXPECT_EQ(0.0, v.e_m);
  EXPECT_LT(v.kei, 45.0);
  EXPECT_GT(v.kei, 45.0 - 1e-8);
  EXPECT_EQ(90.0, v.hou);
}

TEST_F(Neighbourhood, LaplacianAndElevation) {
  Place(kMid, kMid, 123.4f, 103, 101, 99, 98);
  CellValues v = At(kMid, kMid, kRound);
  EXPECT_EQ(123.4f, v.h);
  EXPECT_EQ(static_cast<double>(401.0L / 4 - static_cast<long double>(123.4f)), v.lap);
}

// ---- edges and gaps --------------------------------------------------------

struct EdgeCase {
  const char* name;
  int16_t i, j;       // the cell, on an edge of the 1..kSize block
  int32_t di, dj;     // direction of the neighbour beyond the edge
};

TEST_F(Neighbourhood, BeyondTheEdgeOrMissingTheNeighbourIsTheCell) {
  // The cell at the edge must give exactly what an inner cell gives when
  // that neighbour equals the cell: the difference turns one-sided but keeps
  // its two spacings. A decoy beyond the edge must not be used.
  const EdgeCase cases[] = {
      {"northern edge", kSize, kMid, 1, 0},
      {"southern edge", 1, kMid, -1, 0},
      {"eastern edge", kMid, kSize, 0, 1},
      {"western edge", kMid, 1, 0, -1},
  };
  const float centre = 100, n = 104, s = 97, e = 99, w = 102;
  auto neighbours = [&](int32_t di, int32_t dj, float replaced, float* nn, float* ss, float* ee, float* ww) {
    *nn = di == 1 ? replaced : n;
    *ss = di == -1 ? replaced : s;
    *ee = dj == 1 ? replaced : e;
    *ww = dj == -1 ? replaced : w;
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    float nn, ss, ee, ww;
    neighbours(c.di, c.dj, centre, &nn, &ss, &ee, &ww);
    Place(kMid, kMid, centre, nn, ss, ee, ww);
    CellValues expected = At(kMid, kMid, kMidLatitude);
    if (c.di == 1) {
      EXPECT_EQ(static_cast<double>((97.0L - 100) / (2.0L * kMidLatitude.dy)), expected.e_m);
    }

    SetUp();
    neighbours(c.di, c.dj, 5000, &nn, &ss, &ee, &ww);  // the decoy beyond the edge
    Place(c.i, c.j, centre, nn, ss, ee, ww);
    ExpectSameValues(expected, At(c.i, c.j, kMidLatitude));

    SetUp();
    neighbours(c.di, c.dj, GridMissing, &nn, &ss, &ee, &ww);  // inside, but without data
    Place(kMid, kMid, centre, nn, ss, ee, ww);
    ExpectSameValues(expected, At(kMid, kMid, kMidLatitude));
  }
}

TEST_F(Neighbourhood, NeighbourBeyondTheDataIsStillRead) {
  // Both tests of the rule are made, so the element past the edge is read
  // even when the edge alone decides: past the grid's last column that fails.
  GridElement(*grid_, kMid, kGridUpperBound) = 100;
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xBF02,
                ComputeCellValues(*grid_, kSize, static_cast<int16_t>(kGridUpperBound), kRound, kMid,
                                  static_cast<int16_t>(kGridUpperBound)));
  GridElement(*grid_, kMid, kGridUpperBound) = 0;
}

TEST_F(Neighbourhood, FloatingFaultsRaise) {
  const float inf = std::numeric_limits<float>::infinity();
  Place(kMid, kMid, 100, 100, 100, inf, inf);  // inf - inf is invalid
  EXPECT_RAISES(error_code::kBadArgument, 0xE001, At(kMid, kMid, kRound));
  Place(kMid, kMid, 100, 100, 100, 101, 99);
  EXPECT_RAISES(error_code::kDivisionByZero, 0xE002, At(kMid, kMid, CellSpacing{0, 0}));
}

}  // namespace
}  // namespace dovrelt

namespace dovrelt {
namespace {

// Records the source lines a computation marks; every Begin must be closed
// by its End before the next statement begins.
struct RecordedStatements {
  static inline std::vector<uint16_t> lines;
  static inline bool open = false;
  static void Begin(uint16_t line) {
    EXPECT_FALSE(open) << "statement " << line << " begins inside another";
    lines.push_back(line);
    open = true;
  }
  static void End() {
    EXPECT_TRUE(open);
    open = false;
  }
};

TEST_F(Neighbourhood, EveryStepIsAStatementOnItsOwnLine) {
  struct Case {
    const char* what;
    int16_t i;
    float centre, n, s, e, w;
    std::vector<uint16_t> lines;
  };
  const std::vector<Case> cases = {
      {"all neighbours, falling south-west: east-west branch, bearing past 90", kMid, 100, 101, 99, 100.5f, 99.5f,
       {217, 220, 222, 225, 227, 230, 232, 235, 238, 239, 241, 243, 250, 252, 253, 255, 256, 258, 261, 264}},
      {"falling east (W > E): bearing up to 90", kMid, 100, 100, 100, 99, 101,
       {217, 220, 222, 225, 227, 230, 232, 235, 238, 239, 241, 243, 250, 252, 253, 255, 256, 258, 259, 264}},
      {"level: no east-west term, bearing set at once", kMid, 100, 100, 100, 100, 100,
       {217, 220, 222, 225, 227, 230, 232, 235, 238, 239, 241, 243, 243, 255, 264}},
      {"northern edge and a missing west neighbour: the cell itself", kSize, 100, 0, 99, 99, GridMissing,
       {217, 218, 222, 225, 227, 230, 232, 233, 238, 239, 241, 243, 250, 252, 253, 255, 256, 258, 261, 264}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Place(c.i, kMid, c.centre, c.n, c.s, c.e, c.w);
    RecordedStatements::lines.clear();
    const CellValues marked =
        ComputeCellValues<RecordedStatements>(*grid_, kSize, kSize, kMidLatitude, c.i, kMid);
    EXPECT_FALSE(RecordedStatements::open);
    EXPECT_EQ(c.lines, RecordedStatements::lines);
    ExpectSameValues(ComputeCellValues(*grid_, kSize, kSize, kMidLatitude, c.i, kMid), marked);
  }
}

// What one computation of a cell did: its statements, then its values or its raise.
struct CellOutcome {
  std::vector<uint16_t> lines;
  CellValues values;
  bool raised = false;
  uint16_t code = 0;
  uint32_t location = 0;
};

template <class Compute>
CellOutcome Outcome(Compute&& compute) {
  RecordedStatements::lines.clear();
  RecordedStatements::open = false;
  CellOutcome outcome;
  try {
    outcome.values = compute();
  } catch (const RaisedError& e) {
    outcome.raised = true;
    outcome.code = e.code();
    outcome.location = e.location();
  }
  RecordedStatements::open = false;
  outcome.lines = RecordedStatements::lines;
  return outcome;
}

// The run's road takes a cell's floating checks together; it must pass the
// same statements, give the same bits and raise where the steps raise.
TEST_F(Neighbourhood, ChecksTogetherMatchTheStepByStepRoad) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int16_t i, j;
    float centre, n, s, e, w;
    CellSpacing spacing;
    bool pendingOverflow;
  };
  const std::vector<Case> cases = {
      {"falling south-west", kMid, kMid, 100, 101, 99, 100.5f, 99.5f, kMidLatitude, false},
      {"falling east", kMid, kMid, 100, 100, 100, 99, 101, kMidLatitude, false},
      {"level", kMid, kMid, 100, 100, 100, 100, 100, kMidLatitude, false},
      {"due south", kMid, kMid, 100, 90, 110, 100, 100, kMidLatitude, false},
      {"edge and gap", kSize, kMid, 100, 0, 99, 99, GridMissing, kMidLatitude, false},
      {"invalid at 238", kMid, kMid, 100, 100, 100, inf, inf, kRound, false},
      {"division by zero at 238", kMid, kMid, 100, 100, 100, 101, 99, CellSpacing{0, 0}, false},
      {"division by zero at 239 only", kMid, kMid, 100, 101, 99, 100, 100, CellSpacing{50, 0}, false},
      {"overflow left pending before the cell", kMid, kMid, 100, 101, 99, 100.5f, 99.5f, kMidLatitude, true},
      {"last column of the grid", kMid, static_cast<int16_t>(kGridUpperBound), 100, 101, 99, 100, 100, kRound,
       false},
  };
  // One memo for every cell, as in the run: later cells find the squares of earlier ones.
  auto memo = std::make_unique<SquareMemo>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.j < kGridUpperBound) Place(c.i, c.j, c.centre, c.n, c.s, c.e, c.w);
    const auto run = [&](auto compute) {
      ResetFloatUnit();
      if (c.pendingOverflow) {
        volatile Extended huge = 1e4000L;
        volatile Extended product = huge * huge;
        (void)product;
      }
      return Outcome(compute);
    };
    const CellOutcome steps = run([&] {
      return ComputeCellValues<RecordedStatements>(*grid_, kSize, kSize, c.spacing, c.i, c.j);
    });
    const CellOutcome together = run([&] {
      return ComputeCellValuesChecksTogether<RecordedStatements>(*memo, *grid_, kSize, kSize, c.spacing, c.i, c.j);
    });
    EXPECT_EQ(steps.lines, together.lines);
    EXPECT_EQ(steps.raised, together.raised);
    EXPECT_EQ(steps.code, together.code);
    EXPECT_EQ(steps.location, together.location);
    if (!steps.raised) ExpectSameValues(steps.values, together.values);
  }
  ResetFloatUnit();

  // Every cell of a rough block with gaps, edges included.
  SetUp();
  uint32_t seed = 12345;
  for (int32_t r = 1; r <= kSize; ++r) {
    for (int32_t col = 1; col <= kSize; ++col) {
      seed = seed * 1103515245u + 12345u;
      GridElement(*grid_, r, col) = (seed >> 28) == 0 ? GridMissing : static_cast<float>((seed >> 8) % 40000) / 10;
    }
  }
  for (int16_t i = 1; i <= kSize; ++i) {
    for (int16_t j = 1; j <= kSize; ++j) {
      SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
      const CellOutcome steps =
          Outcome([&] { return ComputeCellValues<RecordedStatements>(*grid_, kSize, kSize, kMidLatitude, i, j); });
      const CellOutcome together = Outcome([&] {
        return ComputeCellValuesChecksTogether<RecordedStatements>(*memo, *grid_, kSize, kSize, kMidLatitude, i, j);
      });
      EXPECT_FALSE(steps.raised);
      EXPECT_EQ(steps.lines, together.lines);
      ExpectSameValues(steps.values, together.values);
    }
  }
}

TEST(CellSpacing, EveryStepIsAStatementOnItsOwnLine) {
  RecordedStatements::lines.clear();
  const CellSpacing marked = ComputeCellSpacing<RecordedStatements>(35.5, 35.5);
  EXPECT_EQ((std::vector<uint16_t>{149, 150, 151, 152, 153}), RecordedStatements::lines);
  EXPECT_EQ(ComputeCellSpacing(35.5, 35.5).dx, marked.dx);
  EXPECT_EQ(ComputeCellSpacing(35.5, 35.5).dy, marked.dy);
}

}  // namespace
}  // namespace dovrelt

// The work files and the grid: cell list lines byte for byte, the extent and
// grid size read back from them, and the assembly that re-reads the lines at
// fixed positions, places the cells and writes the cell index.
#include "app/work_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/calculation_pass.hpp"
#include "app/run_channels.hpp"
#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/raise_sites.hpp"
#include "io/text_to_number.hpp"
#include "run/run_control.hpp"
#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "values/error_codes.hpp"
#include "values/integer_conversion.hpp"
#include "values/raise_sites.hpp"
#include "values/string_operations.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

struct Cell {
  double x, y, h;
};

class WorkFilesTest : public FreshState {
 protected:
  WorkFilesTest() {
    run_.latStep = kLatStep;
    run_.lonStep = kLonStep;
    PushStringConstant(base_);
    AssignString(run_.baseName);
  }

  // The cell list as the sheet scan leaves it.
  std::string WriteCellList(std::initializer_list<Cell> cells) { return WriteCellList(std::vector<Cell>(cells)); }

  std::string WriteCellList(const std::vector<Cell>& cells) {
    OpenChannel(base_ + ".txt", OpenMode::NewOutput, ShareDefault, run_channel::kCellListOut, std::nullopt);
    for (const Cell& c : cells) WriteCellListLine(run_channel::kCellListOut, c.x, c.y, c.h);
    CloseChannels({run_channel::kCellListOut});
    return ReadFileBytes(base_ + ".txt");
  }

  ScratchFolder scratch_;
  std::string base_ = scratch_ / "w";
  ConversionState run_;
};

TEST_F(WorkFilesTest, CellListLinesAreThirtySevenCharactersAtAnyValue) {
  // The extremes the scan can write: longitudes 100 to below 1000, latitudes
  // 0 to below 100, elevations -999.8 to 9999.9.
  EXPECT_EQ(
      " 139.500000000,  35.250000000,   12.3\r\n"
      " 100.000625000,   0.250000000, -999.8\r\n"
      " 999.999375000,  99.999583333, 9999.9\r\n"
      "\x1a",
      WriteCellList({{139.5, 35.25, 12.3}, {100.000625, 0.25, -999.8}, {999.999375, 99.999583333, 9999.9}}));
}

std::string Bits(Extended v) {
  char b[10];
  std::memcpy(b, &v, 10);
  return std::string(b, 10);
}

// The cell lists of several windows, written by the scan's own statements,
// read back by the plain roads (the extent's field list, the assembly's
// string-to-number of the cut fields) and by the general reader and scan:
// the same values, bit for bit.
TEST_F(WorkFilesTest, CellListsOfSeveralWindowsReadBackAsTheGeneralReaderReadsThem) {
  struct Window {
    double west, north;
    int columns, rows;
  };
  std::mt19937 random(9);
  for (const Window& w : {Window{139.15, 36.15, 240, 12}, Window{122.9375, 24.0, 40, 40}, Window{153.875, 45.5, 30, 20}}) {
    std::vector<Cell> cells;
    for (int r = 0; r < w.rows; ++r) {
      for (int m = 0; m < w.columns; ++m) {
        const double h = static_cast<double>(static_cast<int>(random() % 40000) - 9999) / 10;
        cells.push_back({static_cast<double>(w.west + m * Extended{kLonStep}),
                         static_cast<double>(w.north - r * Extended{kLatStep}), h});
      }
    }
    const std::string list = WriteCellList(cells);
    OpenChannel(base_ + ".txt", OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string line = list.substr(i * 39, 37);
      double x = 0, y = 0, h = 0;
      SelectFileInput(InputStatement::FieldList, 1);
      ReadFieldList({x, y, h});
      const double read[] = {x, y, h};
      size_t from = 0;
      for (int k = 0; k < 3; ++k) {
        size_t to = line.find(',', from);
        if (to == std::string::npos) to = line.size();
        const size_t first = line.find_first_not_of(' ', from);
        TypedValue general;
        size_t position = 0;
        ASSERT_GT(ParseTypedGeneral(line.data() + first, to - first, &position, kRequestDouble, &general), 0) << line;
        ASSERT_EQ(static_cast<double>(general.value), read[k]) << line;
        from = to + 1;
      }
      for (const std::string& cut : {line.substr(1, 13), line.substr(17, 12), line.substr(line.size() - 6)}) {
        const TypedValue plain = NumericValueOfText(cut);
        const TypedValue general = NumericValueOfTextGeneral(cut);
        ASSERT_EQ(general.kind, plain.kind) << "[" << cut << "]";
        ASSERT_EQ(Bits(general.value), Bits(plain.value)) << "[" << cut << "]";
      }
    }
    EXPECT_EQ(-1, AtEndOfData(1));
    CloseChannels({1});
    std::remove((base_ + ".txt").c_str());
  }
}

TEST_F(WorkFilesTest, AssemblyPlacesEveryCellAndIndexesItInListOrder) {
  const double x0 = 139.5, y0 = 35.25;
  WriteCellList({
      {x0, y0 + 2 * kLatStep, 9999.9},               // north-west corner
      {x0 + 3 * kLonStep, y0 + 2 * kLatStep, -999.8},  // north-east corner
      {x0 + kLonStep, y0, 0},                        // south row
      {x0 + kLonStep, y0, 0},                        // the same cell again (a duplicate index record)
  });

  ScanDataExtent(run_);
  // The extent is what the list says, at nine decimals.
  EXPECT_EQ(139.5, run_.extent.lonmin);
  EXPECT_EQ(139.501875, run_.extent.lonmax);
  EXPECT_EQ(35.25, run_.extent.latmin);
  EXPECT_EQ(35.250833333, run_.extent.latmax);
  ComputeGridSize(run_);
  EXPECT_EQ(3, run_.nrows);
  EXPECT_EQ(4, run_.ncols);

  CreateElevationGrid(run_.grid);
  AssembleGrid(run_);
  EXPECT_EQ(" 3 , 1 \r\n 3 , 4 \r\n 1 , 2 \r\n 1 , 2 \r\n\x1a", ReadFileBytes(base_ + ".tmp"));
  for (int32_t r = 0; r <= 4; ++r) {
    for (int32_t c = 0; c <= 5; ++c) {
      float expected = r <= 3 && c <= 4 ? GridMissing : 0.0f;  // outside the block: as created
      if (r == 3 && c == 1) expected = 9999.9f;
      if (r == 3 && c == 4) expected = -999.8f;
      if (r == 1 && c == 2) expected = 0.0f;
      EXPECT_EQ(expected, GridElement(run_.grid, r, c)) << "row " << r << " column " << c;
    }
  }
}

// What an assembly left: the cell index, the grid's block and the last
// values of its variables.
struct Assembled {
  std::string index;
  std::string mid;  // the calculation pass's rows
  std::vector<float> block;
  double x = 0, y = 0, h = 0;
  int16_t row = 0, column = 0;
  bool kept = false;  // the extent scan kept the lines
};

// The extent scan, the grid size and the assembly of the list in base.txt,
// with the lines kept between the two reads or read again.
Assembled AssembleList(const std::string& base, bool keep) {
  ConversionState run;
  run.latStep = kLatStep;
  run.lonStep = kLonStep;
  run.keepCellList = keep;
  PushStringConstant(base);
  AssignString(run.baseName);
  ScanDataExtent(run);
  Assembled a;
  a.kept = run.keptCells.keeping();
  ComputeGridSize(run);
  CreateElevationGrid(run.grid);
  AssembleGrid(run);
  a.index = ReadFileBytes(base + ".tmp");
  for (int32_t r = 0; r <= run.nrows + 1; ++r) {
    for (int32_t c = 0; c <= run.ncols + 1; ++c) a.block.push_back(GridElement(run.grid, r, c));
  }
  a.x = run.x;
  a.y = run.y;
  a.h = run.h;
  a.row = run.row;
  a.column = run.column;
  // The calculation pass, which takes the cell index from the kept lines
  // or from the file; a list of one row shows no row number on the console.
  if (run.nrows != 1) {
    std::remove((base + ".tmp").c_str());
    return a;
  }
  run.previousRow = 1;
  run.spacing = ComputeCellSpacing(run.extent);
  OpenChannel(base + ".tmp", OpenMode::SequentialInput, ShareDefault, run_channel::kCellIndexIn, std::nullopt);
  OpenChannel(base + ".mid", OpenMode::NewOutput, ShareDefault, run_channel::kMid, std::nullopt);
  RunCalculationPass(run);
  CloseChannels({run_channel::kMid, run_channel::kCellIndexIn});
  a.mid = ReadFileBytes(base + ".mid");
  std::remove((base + ".mid").c_str());
  std::remove((base + ".tmp").c_str());
  return a;
}

// The lines kept by the extent scan give the assembly what reading the list
// again gives, over lists longer than the read-ahead buffer (lines cross its
// refills), elevations that jump and repeat, and rows in any order; a line
// of another shape stops the keeping and the list is read again.
TEST_F(WorkFilesTest, KeptLinesAssembleAsTheListReadAgain) {
  std::mt19937 random(5);
  std::vector<Cell> cells;
  for (int r = 0; r < 30; ++r) {
    const int row = (r * 7) % 30;  // rows out of order
    for (int m = 0; m < 40; ++m) {
      const int kind = static_cast<int>(random() % 4);
      const double h = kind == 0   ? static_cast<double>(static_cast<int>(random() % 109999) - 9999) / 10
                       : kind == 1 ? 100.0 + static_cast<double>(random() % 60) / 10
                                   : static_cast<double>(static_cast<int>(random() % 300) - 20);
      cells.push_back({static_cast<double>(139.25 + m * Extended{kLonStep}),
                       static_cast<double>(35.5 + row * Extended{kLatStep}), h});
    }
  }
  cells.push_back(cells[17]);  // a cell again
  const std::string list = WriteCellList(cells);
  ASSERT_GT(list.size(), 40000u);

  struct Case {
    const char* what;
    std::string bytes;
    bool kept;
  };
  std::string reshaped = list;
  reshaped.replace(39 * 600, 37, " 139.25000000 ,  35.500000000,  100.0");  // the point one place early
  std::string zeros = list;
  zeros.replace(39 * 5 + 30, 7, "00123.4");  // leading zeros: the same tenths, another text
  std::vector<Cell> row;
  for (int m = 0; m < 1100; ++m) {
    row.push_back({static_cast<double>(139.25 + m * Extended{kLonStep}), 35.5, 100.0 + (m * 37 % 200) / 10.0});
  }
  std::remove((base_ + ".txt").c_str());
  const std::string oneRow = WriteCellList(row);
  const Case cases[] = {
      {"one row, through the calculation pass", oneRow, true},
      {"as the scan writes it", list, true},
      {"a line of another shape", reshaped, false},
      {"an elevation with leading zeros", zeros, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(base_ + ".txt", c.bytes);
    const Assembled kept = AssembleList(base_, true);
    const Assembled read = AssembleList(base_, false);
    EXPECT_EQ(c.kept, kept.kept);
    EXPECT_FALSE(read.kept);
    EXPECT_EQ(read.index, kept.index);
    EXPECT_EQ(read.mid, kept.mid);
    if (&c == &cases[0]) {
      EXPECT_NE(std::string::npos, kept.mid.find("\r\n"));
    }
    EXPECT_EQ(read.block, kept.block);
    EXPECT_EQ(read.x, kept.x);
    EXPECT_EQ(read.y, kept.y);
    EXPECT_EQ(read.h, kept.h);
    EXPECT_EQ(read.row, kept.row);
    EXPECT_EQ(read.column, kept.column);
  }
}

// A line the scan would never write still raises where the step-by-step
// statements raise: the statement's line, its site, and the cell index up to
// that statement.
TEST_F(WorkFilesTest, AssemblyRaisesAtTheStatementOfTheFault) {
  struct Case {
    const char* what;
    const char* line;  // x, y, h as the scan lays them out
    uint16_t sourceLine;
    uint32_t location;
    const char* index;  // the cell index when the raise comes
  };
  const Case cases[] = {
      {"x does not fit its kind", " 1D999        ,  35.250000000, 9999.9", 181, kNumericValueOfTextLocation, ""},
      {"h does not fit Single", " 139.500000000,  35.250000000,9E+038", 183, kNumericValueOfTextLocation, ""},
      {"the row is beyond 16 bits", " 139.500000000,  99.000000000, 9999.9", 184, kAssignToInt16Location, ""},
      {"h fits Double but not the grid's Single", " 139.500000000,  35.250000000,1D+300", 189,
       kFloatOverflowLocation, " 1 , 1 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(base_ + ".txt", std::string(" 139.500000000,  35.250000000,  100.0\r\n") + c.line + "\r\n");
    run_.extent.lonmin = 139.5;
    run_.extent.latmin = 35.25;
    run_.nrows = 2;
    run_.ncols = 2;
    if (!run_.grid.created()) CreateElevationGrid(run_.grid);
    EXPECT_RAISES(error_code::kOverflow, c.location, AssembleGrid(run_));
    EXPECT_EQ(c.sourceLine, SourceLine());
    CloseChannels({run_channel::kCellIndexOut, run_channel::kCellListIn});
    EXPECT_EQ(std::string(" 1 , 1 \r\n") + c.index + "\x1a", ReadFileBytes(base_ + ".tmp"));
    std::remove((base_ + ".tmp").c_str());
    ResetFloatUnit();
  }
}

TEST_F(WorkFilesTest, EmptyCellListKeepsTheStartingExtentAndOverflowsTheRowCount) {
  EXPECT_EQ("\x1a", WriteCellList({}));
  ScanDataExtent(run_);
  EXPECT_EQ(1000, run_.extent.lonmin);
  EXPECT_EQ(1000, run_.extent.latmin);
  EXPECT_EQ(-1000, run_.extent.lonmax);
  EXPECT_EQ(-1000, run_.extent.latmax);
  EXPECT_RAISES(error_code::kOverflow, kAssignToInt16Location, ComputeGridSize(run_));
}

}  // namespace
}  // namespace dovrelt

// The cell list, the data extent, the grid size and the grid assembly with
// its cell index, statement by statement as the run executes them.
#include "app/work_files.hpp"

#include <string_view>

#include "app/run_channels.hpp"
#include "app/run_statements.hpp"
#include "app/statement_forms.hpp"
#include "run/run_control.hpp"
#include "io/input_statements.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"
#include "values/integer_conversion.hpp"

namespace dovrelt {
namespace {

constexpr std::string_view kCoordinatePicture = "####.#########";
constexpr std::string_view kElevationPicture = "#####.#";

void PrintCellListNumber(uint16_t channel, std::string_view picture, double value, ItemSeparator after) {
  BeginPictureOnFile(channel, picture);
  EmitPictureDouble(value, after, PictureItemSite::DoubleVariable);
  EndPicture();
}

void PrintCellListComma(uint16_t channel) {
  ToFile(channel);
  EmitPlainStringItem(",", ItemSeparator::Adjacent);
}

Extended ValueOfText(std::string_view text) { return NumericValueOfText(text).value; }

// A grid count: the distance over the step, made whole with the small
// addend and stored in 16 bits.
int16_t GridCount(double high, double low, double step) {
  return AssignToInt16(CheckedResult((Extended{high} - low) / step + kGridCountAddend));
}

// What statements 181-185 and 189 compute from one cell list line.
struct PlacedCell {
  double x = 0, y = 0, h = 0;
  int16_t row = 0, column = 0;
  float element = 0;  // h as the grid's Single
};

// The values of statements 181-185 and 189 from the line just read, computed
// together with one look at the floating flags at the end (each of those
// statements' checks costs more than its arithmetic). False, with the flags
// as they were on entry, when a checked flag is pending already, a value
// would raise or a checked flag comes up: the statements then compute step
// by step, and whatever raises does so at its own statement.
bool PlaceCellAtOnce(const ConversionState& run, PlacedCell& cell) {
  if (PeekFloatFlags() & kX87CheckedFlags) return false;
  const std::string_view line = run.cellListLine.bytes();
  TypedValue x, y, h;
  const bool read = NumericValueOfTextFits(MiddlePart(line, 2, 13), &x) &&
                    NumericValueOfTextFits(MiddlePart(line, 18, 12), &y) &&
                    NumericValueOfTextFits(RightPart(line, 6), &h);
  if (!read) {
    ReadAndClearFloatFlags();  // what the reads set would show at the wrong statement
    return false;
  }
  cell.x = static_cast<double>(x.value);
  cell.y = static_cast<double>(y.value);
  cell.h = static_cast<double>(h.value);
  const Extended row = (Extended{cell.y} - run.extent.latmin) / run.latStep + kGridCountAddend;
  const Extended column = (Extended{cell.x} - run.extent.lonmin) / run.lonStep + kGridCountAddend;
  cell.element = static_cast<float>(cell.h);
  // Every value is made before the flags are read.
  asm volatile("" : : "x"(cell.x), "x"(cell.y), "x"(cell.element), "f"(row), "f"(column));
  if (ReadAndClearFloatFlags() & kX87CheckedFlags) return false;
  // The range test of the Int16 store, as AssignToInt16 makes it (a NaN fails it too).
  const auto fits = [](Extended v) { return v >= -32768.5L && v < 32767.5L; };
  if (!fits(row) || !fits(column)) {
    ReadAndClearFloatFlags();
    return false;
  }
  cell.row = AssignToInt16(row);
  cell.column = AssignToInt16(column);
  return true;
}

}  // namespace

// ---- the cell list line --------------------------------------------------------------

void WriteCellListLine(uint16_t channel, double x, double y, double h) {
  Statement(109, [&] { PrintCellListNumber(channel, kCoordinatePicture, x, ItemSeparator::Adjacent); });
  Statement(110, [&] { PrintCellListComma(channel); });
  Statement(111, [&] { PrintCellListNumber(channel, kCoordinatePicture, y, ItemSeparator::Adjacent); });
  Statement(112, [&] { PrintCellListComma(channel); });
  Statement(113, [&] { PrintCellListNumber(channel, kElevationPicture, h, ItemSeparator::EndOfStatement); });
}

// ---- the data extent -----------------------------------------------------------------

void ScanDataExtent(ConversionState& run) {
  DataExtent& e = run.extent;
  Statement(133, [&] { OpenNamed(run.baseName, ".txt", OpenMode::SequentialInput, run_channel::kCellListIn); });
  if (run.keepCellList) run.keptCells.Start();
  Statement(134, [&] { e.lonmin = 1000; });
  SameLineStatement([&] { e.latmin = 1000; });
  SameLineStatement([&] { e.lonmax = -1000; });
  SameLineStatement([&] { e.latmax = -1000; });
  for (;;) {
    const bool listEnd = Statement(135, [&] { return AtEndOfData(run_channel::kCellListIn) != 0; });
    if (listEnd) break;
    Statement(136, [&] {
      SelectFileInput(InputStatement::FieldList, run_channel::kCellListIn);
      const std::string_view line = PeekFileInput(KeptCellList::kLineBytes);
      if (run.keptCells.AddAndReadFields(line, run.x, run.y, run.h)) {
        SkipFileInput(line.size());
      } else {
        ReadFieldList({run.x, run.y, run.h});
      }
    });
    // Strict tests: a tie changes nothing.
    Statement(137, [&] { if (run.x < e.lonmin) { e.lonmin = run.x; } });
    Statement(138, [&] { if (run.y < e.latmin) { e.latmin = run.y; } });
    Statement(139, [&] { if (run.x > e.lonmax) { e.lonmax = run.x; } });
    Statement(140, [&] { if (run.y > e.latmax) { e.latmax = run.y; } });
    Statement(141, [] {});  // back to the end test
  }
  Statement(142, [&] { CloseChannels({run_channel::kCellListIn}); });
}

// ---- the grid size -------------------------------------------------------------------

void ComputeGridSize(ConversionState& run) {
  const DataExtent& e = run.extent;
  Statement(157, [&] { run.nrows = GridCount(e.latmax, e.latmin, run.latStep); });
  Statement(158, [&] { run.ncols = GridCount(e.lonmax, e.lonmin, run.lonStep); });
}

// ---- the grid assembly ---------------------------------------------------------------

void AssembleGrid(ConversionState& run) {
  // The block the cells go into, and one row and column around it to the
  // south and west, holds no data until a cell is placed.
  Statement(171, [&] { run.row = 0; });
  while (run.row <= run.nrows) {
    Statement(172, [&] { run.column = 0; });
    while (run.column <= run.ncols) {
      Statement(173, [&] { GridElement(run.grid, run.row, run.column) = GridMissing; });
      Statement(174, [&] { AddInt16Checked(run.column, 1); });
    }
    Statement(175, [&] { AddInt16Checked(run.row, 1); });
  }

  Statement(177, [&] { OpenNamed(run.baseName, ".txt", OpenMode::SequentialInput, run_channel::kCellListIn); });
  Statement(178, [&] { OpenNamed(run.baseName, ".tmp", OpenMode::NewOutput, run_channel::kCellIndexOut); });
  // The lines the extent scan kept stand for the file's lines: the same
  // lines in the same order, up to the file's end.
  const bool kept = run.keptCells.Prepare(run.extent, run.latStep, run.lonStep, kGridCountAddend);
  KeptCellList::Cell keptCell;
  for (;;) {
    const bool listEnd = Statement(179, [&] {
      return kept ? !run.keptCells.Next(keptCell) : AtEndOfData(run_channel::kCellListIn) != 0;
    });
    if (listEnd) break;
    PlacedCell cell;
    bool placed = false;
    if (kept) {
      Statement(180, [] {});  // the line is the one kept
      // Each value was checked when it was kept; the check of 181 stands
      // for flags left by the statements before it.
      Statement(181, [&] { run.x = CheckedResult(keptCell.x); });
      Statement(182, [&] { run.y = keptCell.y; });
      Statement(183, [&] { run.h = keptCell.h; });
      Statement(184, [&] { run.row = keptCell.row; });
      Statement(185, [&] { run.column = keptCell.column; });
    } else {
      Statement(180, [&] {
        SelectFileInput(InputStatement::LineInput, run_channel::kCellListIn);
        ReadLineInto(run.cellListLine);
      });
      // The fields are re-read at fixed positions, each without the leading
      // positions that only ever hold blanks for the values the scan writes.
      // The values are read from the cut bytes in the line itself: the cut is
      // never wanted as a string.
      placed = PlaceCellAtOnce(run, cell);
      if (placed) {
        Statement(181, [&] { run.x = cell.x; });
        Statement(182, [&] { run.y = cell.y; });
        Statement(183, [&] { run.h = cell.h; });
        Statement(184, [&] { run.row = cell.row; });
        Statement(185, [&] { run.column = cell.column; });
      } else {
        Statement(181, [&] { run.x = StoreDouble(ValueOfText(MiddlePart(run.cellListLine.bytes(), 2, 13))); });
        Statement(182, [&] { run.y = StoreDouble(ValueOfText(MiddlePart(run.cellListLine.bytes(), 18, 12))); });
        Statement(183, [&] { run.h = StoreDouble(ValueOfText(RightPart(run.cellListLine.bytes(), 6))); });
        Statement(184, [&] { run.row = GridCount(run.y, run.extent.latmin, run.latStep); });
        Statement(185, [&] { run.column = GridCount(run.x, run.extent.lonmin, run.lonStep); });
      }
    }
    Statement(186, [&] {
      ToFile(run_channel::kCellIndexOut); EmitIntegerItem(NumericKind::Int16, run.row, ItemSeparator::Adjacent);
    });
    Statement(187, [&] { ToFile(run_channel::kCellIndexOut); EmitPlainStringItem(",", ItemSeparator::Adjacent); });
    Statement(188, [&] {
      ToFile(run_channel::kCellIndexOut); EmitIntegerItem(NumericKind::Int16, run.column, ItemSeparator::EndOfStatement);
    });
    Statement(189, [&] {
      GridElement(run.grid, run.row, run.column) = placed ? cell.element : CheckedResult(static_cast<float>(run.h));
    });
    Statement(191, [] {});  // back to the end test
  }
  if (!kept) run.keptCells.Release();  // else the calculation pass takes the lines again
  Statement(192, [&] { CloseChannels({run_channel::kCellIndexOut, run_channel::kCellListIn}); });
}

}  // namespace dovrelt

// The cell list, the data extent, the grid size and the grid assembly with
// its cell index, statement by statement as the run executes them.
#include "app/work_files.hpp"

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
  EmitPictureItem(NumericKind::Double, value, after, PictureItemSite::DoubleVariable);
  EndPicture();
}

void PrintCellListComma(uint16_t channel) {
  ToFile(channel);
  EmitStringItem(",", ItemSeparator::Adjacent);
}

// A grid count: the distance over the step, made whole with the small
// addend and stored in 16 bits.
int16_t GridCount(double high, double low, double step) {
  return AssignToInt16(CheckedResult((Extended{high} - low) / step + kGridCountAddend));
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
  Statement(134, [&] { e.lonmin = 1000; });
  SameLineStatement([&] { e.latmin = 1000; });
  SameLineStatement([&] { e.lonmax = -1000; });
  SameLineStatement([&] { e.latmax = -1000; });
  for (;;) {
    const bool listEnd = Statement(135, [&] { return AtEndOfData(run_channel::kCellListIn) != 0; });
    if (listEnd) break;
    Statement(136, [&] {
      SelectFileInput(InputStatement::FieldList, run_channel::kCellListIn);
      ReadFieldList({run.x, run.y, run.h});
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
  for (;;) {
    const bool listEnd = Statement(179, [&] { return AtEndOfData(run_channel::kCellListIn) != 0; });
    if (listEnd) break;
    Statement(180, [&] {
      SelectFileInput(InputStatement::LineInput, run_channel::kCellListIn);
      ReadLineInto(run.cellListLine);
    });
    // The fields are re-read at fixed positions, each without the leading
    // positions that only ever hold blanks for the values the scan writes.
    Statement(181, [&] {
      PushStringVariable(run.cellListLine); MiddleSubstring(2, 13); run.x = StoreDouble(ValueOfTopString());
    });
    Statement(182, [&] {
      PushStringVariable(run.cellListLine); MiddleSubstring(18, 12); run.y = StoreDouble(ValueOfTopString());
    });
    Statement(183, [&] {
      PushStringVariable(run.cellListLine); RightSubstring(6); run.h = StoreDouble(ValueOfTopString());
    });
    Statement(184, [&] { run.row = GridCount(run.y, run.extent.latmin, run.latStep); });
    Statement(185, [&] { run.column = GridCount(run.x, run.extent.lonmin, run.lonStep); });
    Statement(186, [&] {
      ToFile(run_channel::kCellIndexOut); EmitIntegerItem(NumericKind::Int16, run.row, ItemSeparator::Adjacent);
    });
    Statement(187, [&] { ToFile(run_channel::kCellIndexOut); EmitStringItem(",", ItemSeparator::Adjacent); });
    Statement(188, [&] {
      ToFile(run_channel::kCellIndexOut); EmitIntegerItem(NumericKind::Int16, run.column, ItemSeparator::EndOfStatement);
    });
    Statement(189, [&] { GridElement(run.grid, run.row, run.column) = CheckedResult(static_cast<float>(run.h)); });
    Statement(191, [] {});  // back to the end test
  }
  Statement(192, [&] { CloseChannels({run_channel::kCellIndexOut, run_channel::kCellListIn}); });
}

}  // namespace dovrelt

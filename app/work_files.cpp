// The cell list, the data extent, the grid size and the grid assembly with
// its cell index, statement by statement as the run executes them.
#include "app/work_files.hpp"

#include "app/statement_forms.hpp"
#include "run/run_control.hpp"
#include "io/input_statements.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"
#include "values/integer_conversion.hpp"

namespace dovrelt {
namespace {

constexpr uint16_t kWorkInputChannel = 1;
constexpr uint16_t kCellIndexChannel = 2;

constexpr std::string_view kCoordinatePicture = "####.#########";
constexpr std::string_view kElevationPicture = "#####.#";

void PrintCellListNumber(std::string_view picture, double value, ItemSeparator after) {
  BeginPictureOnFile(kCellListChannel, picture);
  EmitPictureItem(NumericKind::Double, value, after, PictureItemSite::DoubleVariable);
  EndPicture();
}

void PrintCellListComma() {
  ToFile(kCellListChannel);
  EmitStringItem(",", ItemSeparator::Adjacent);
}

// A grid count: the distance over the step, made whole with the small
// addend and stored in 16 bits.
int16_t GridCount(double high, double low, double step) {
  return AssignToInt16(CheckedResult((Extended{high} - low) / step + kGridCountAddend));
}

}  // namespace

// ---- the cell list line --------------------------------------------------------------

void WriteCellListLine(double x, double y, double h) {
  SetSourceLine(109); PrintCellListNumber(kCoordinatePicture, x, ItemSeparator::Adjacent); StatementHook();
  SetSourceLine(110); PrintCellListComma(); StatementHook();
  SetSourceLine(111); PrintCellListNumber(kCoordinatePicture, y, ItemSeparator::Adjacent); StatementHook();
  SetSourceLine(112); PrintCellListComma(); StatementHook();
  SetSourceLine(113); PrintCellListNumber(kElevationPicture, h, ItemSeparator::EndOfStatement); StatementHook();
}

// ---- the data extent -----------------------------------------------------------------

void ScanDataExtent(ConversionState& run) {
  DataExtent& e = run.extent;
  SetSourceLine(133); OpenNamed(run.baseName, ".txt", OpenMode::SequentialInput, kWorkInputChannel); StatementHook();
  SetSourceLine(134);
  e.lonmin = 1000; StatementHook();
  e.latmin = 1000; StatementHook();
  e.lonmax = -1000; StatementHook();
  e.latmax = -1000; StatementHook();
  for (;;) {
    SetSourceLine(135); const bool listEnd = AtEndOfData(kWorkInputChannel) != 0; StatementHook();
    if (listEnd) break;
    SetSourceLine(136);
    SelectFileInput(InputStatement::FieldList, kWorkInputChannel);
    ReadFieldList({run.x, run.y, run.h});
    StatementHook();
    // Strict tests: a tie changes nothing.
    SetSourceLine(137); if (run.x < e.lonmin) { e.lonmin = run.x; } StatementHook();
    SetSourceLine(138); if (run.y < e.latmin) { e.latmin = run.y; } StatementHook();
    SetSourceLine(139); if (run.x > e.lonmax) { e.lonmax = run.x; } StatementHook();
    SetSourceLine(140); if (run.y > e.latmax) { e.latmax = run.y; } StatementHook();
    SetSourceLine(141); StatementHook();  // back to the end test
  }
  SetSourceLine(142); CloseChannels({kWorkInputChannel}); StatementHook();
}

// ---- the grid size -------------------------------------------------------------------

void ComputeGridSize(ConversionState& run) {
  const DataExtent& e = run.extent;
  SetSourceLine(157); run.nrows = GridCount(e.latmax, e.latmin, run.latStep); StatementHook();
  SetSourceLine(158); run.ncols = GridCount(e.lonmax, e.lonmin, run.lonStep); StatementHook();
}

// ---- the grid assembly ---------------------------------------------------------------

void AssembleGrid(ConversionState& run) {
  // The block the cells go into, and one row and column around it to the
  // south and west, holds no data until a cell is placed.
  SetSourceLine(171); run.row = 0; StatementHook();
  while (run.row <= run.nrows) {
    SetSourceLine(172); run.column = 0; StatementHook();
    while (run.column <= run.ncols) {
      SetSourceLine(173); GridElement(run.grid, run.row, run.column) = GridMissing; StatementHook();
      SetSourceLine(174); AddInt16Checked(run.column, 1); StatementHook();
    }
    SetSourceLine(175); AddInt16Checked(run.row, 1); StatementHook();
  }

  SetSourceLine(177); OpenNamed(run.baseName, ".txt", OpenMode::SequentialInput, kWorkInputChannel); StatementHook();
  SetSourceLine(178); OpenNamed(run.baseName, ".tmp", OpenMode::NewOutput, kCellIndexChannel); StatementHook();
  for (;;) {
    SetSourceLine(179); const bool listEnd = AtEndOfData(kWorkInputChannel) != 0; StatementHook();
    if (listEnd) break;
    SetSourceLine(180);
    SelectFileInput(InputStatement::LineInput, kWorkInputChannel);
    ReadLineInto(run.cellListLine);
    StatementHook();
    // The fields are re-read at fixed positions, each without the leading
    // positions that only ever hold blanks for the values the scan writes.
    SetSourceLine(181);
    PushStringVariable(run.cellListLine); MiddleSubstring(2, 13); run.x = StoreDouble(ValueOfTopString());
    StatementHook();
    SetSourceLine(182);
    PushStringVariable(run.cellListLine); MiddleSubstring(18, 12); run.y = StoreDouble(ValueOfTopString());
    StatementHook();
    SetSourceLine(183);
    PushStringVariable(run.cellListLine); RightSubstring(6); run.h = StoreDouble(ValueOfTopString());
    StatementHook();
    SetSourceLine(184); run.row = GridCount(run.y, run.extent.latmin, run.latStep); StatementHook();
    SetSourceLine(185); run.column = GridCount(run.x, run.extent.lonmin, run.lonStep); StatementHook();
    SetSourceLine(186);
    ToFile(kCellIndexChannel); EmitNumberItem(NumericKind::Int16, run.row, ItemSeparator::Adjacent);
    StatementHook();
    SetSourceLine(187); ToFile(kCellIndexChannel); EmitStringItem(",", ItemSeparator::Adjacent); StatementHook();
    SetSourceLine(188);
    ToFile(kCellIndexChannel); EmitNumberItem(NumericKind::Int16, run.column, ItemSeparator::EndOfStatement);
    StatementHook();
    SetSourceLine(189);
    GridElement(run.grid, run.row, run.column) = CheckedResult(static_cast<float>(run.h));
    StatementHook();
    SetSourceLine(191); StatementHook();  // back to the end test
  }
  SetSourceLine(192); CloseChannels({kCellIndexChannel, kWorkInputChannel}); StatementHook();
}

}  // namespace dovrelt

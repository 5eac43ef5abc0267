// The calculation pass, statement by statement.
#include "app/calculation_pass.hpp"

#include <memory>

#include "app/mapinfo_writer.hpp"
#include "app/run_channels.hpp"
#include "app/run_statements.hpp"
#include "app/statement_forms.hpp"
#include "run/run_control.hpp"
#include "io/input_statements.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"

namespace dovrelt {
void RunCalculationPass(ConversionState& run) {
  const auto squares = std::make_unique<SquareMemo>();
  // The cell index holds the row and column of each cell list line, in
  // list order: when the assembly took the lines from memory, they are
  // taken from there again instead of from the index.
  const bool kept = run.keptCells.Rewind();
  KeptCellList::Cell keptCell;
  for (;;) {
    const bool indexEnd = Statement(209, [&] {
      return kept ? !run.keptCells.Next(keptCell) : AtEndOfData(run_channel::kCellIndexIn) != 0;
    });
    if (indexEnd) break;
    Statement(210, [&] {
      if (kept) {
        run.i = keptCell.row;
        run.j = keptCell.column;
      } else {
        SelectFileInput(InputStatement::FieldList, run_channel::kCellIndexIn);
        ReadFieldList({run.i, run.j});
      }
    });
    // The cell index runs in cell list order, so a new number marks the
    // next sheet row of the window, not necessarily a higher one.
    Statement(211, [&] {
      if (run.i != run.previousRow) {
        BeginPictureOnConsole("#####");
        EmitPictureItem(NumericKind::Int16, run.i, ItemSeparator::Adjacent, PictureItemSite::Int16Item);
        EndPicture();
      }
    });
    Statement(212, [&] { run.previousRow = run.i; });
    run.cell = ComputeCellValuesChecksTogether<RunStatements>(*squares, run.grid, run.nrows, run.ncols, run.spacing, run.i, run.j);  // [217]-[264]
    WriteMidRow(run_channel::kMid, run.cell);  // [268]-[278]
    Statement(281, [] {});  // back to the end test
  }
  run.keptCells.Release();
}

}  // namespace dovrelt

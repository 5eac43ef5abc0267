// The calculation pass, statement by statement.
#include "app/calculation_pass.hpp"

#include "app/mapinfo_writer.hpp"
#include "app/statement_forms.hpp"
#include "run/run_control.hpp"
#include "io/input_statements.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"

namespace dovrelt {
namespace {

constexpr uint16_t kCellIndexChannel = 1;

}  // namespace

void RunCalculationPass(ConversionState& run) {
  for (;;) {
    SetSourceLine(209); const bool indexEnd = AtEndOfData(kCellIndexChannel) != 0; StatementHook();
    if (indexEnd) break;
    SetSourceLine(210);
    SelectFileInput(InputStatement::FieldList, kCellIndexChannel);
    ReadFieldList({run.i, run.j});
    StatementHook();
    // The cell index runs in cell list order, so a new number marks the
    // next sheet row of the window, not necessarily a higher one.
    SetSourceLine(211);
    if (run.i != run.previousRow) {
      BeginPictureOnConsole("#####");
      EmitPictureItem(NumericKind::Int16, run.i, ItemSeparator::Adjacent, PictureItemSite::Int16Item);
      EndPicture();
    }
    StatementHook();
    SetSourceLine(212); run.previousRow = run.i; StatementHook();
    run.cell = ComputeCellValues<RunStatements>(run.grid, run.nrows, run.ncols, run.spacing, run.i, run.j);  // [217]-[264]
    WriteMidRow(run.cell);  // [268]-[278]
    SetSourceLine(281); StatementHook();  // back to the end test
  }
}

}  // namespace dovrelt

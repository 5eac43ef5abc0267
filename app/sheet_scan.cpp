// The sheet scan, statement by statement: index record, sheet rectangle,
// overlap test, and the rows and columns of an overlapping sheet.
#include "app/sheet_scan.hpp"

#include <string_view>

#include "app/mapinfo_writer.hpp"
#include "app/statement_forms.hpp"
#include "app/work_files.hpp"
#include "run/run_control.hpp"
#include "io/input_statements.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"
#include "values/integer_conversion.hpp"

namespace dovrelt {
namespace {

constexpr double kCellsPerSide = 200;
constexpr int32_t kFirstColumnPosition = 10;  // characters 1-9 of a row record are not elevations
constexpr int32_t kColumnWidth = 5;
constexpr std::string_view kNoDataField = "-9999";

// drive text + "\data\" + first four code characters + "\" + code + ".mem",
// left on the string stack.
void PushSheetFileName(const ConversionState& run) {
  PushStringVariable(run.sheetDirectory);
  PushStringVariable(run.sheet.code);
  ConcatStrings();
  PushStringConstant(".mem");
  ConcatStrings();
}

}  // namespace

// ---- the rectangle of a sheet --------------------------------------------------------

void ComputeMapSheet(MapSheet& s) {
  SetSourceLine(72);
  PushStringVariable(s.code); LeftSubstring(2); s.lat0 = StoreDouble(ValueOfTopString() * 2 / 3);
  StatementHook();
  SetSourceLine(73);
  PushStringVariable(s.code); MiddleSubstring(3, 2); s.lon0 = StoreDouble(ValueOfTopString() + 100);
  StatementHook();
  SetSourceLine(74);
  PushStringVariable(s.code); MiddleSubstring(5, 1); s.q = AssignToInt16(ValueOfTopString());
  StatementHook();
  SetSourceLine(75);
  PushStringVariable(s.code); RightSubstring(1); s.v = AssignToInt16(ValueOfTopString());
  StatementHook();
  SetSourceLine(76); s.south = StoreDouble(s.lat0 + Extended{kSheetLatSpan} * s.q); StatementHook();
  SetSourceLine(77); s.north = StoreDouble(s.lat0 + (static_cast<Extended>(s.q) + 1) * kSheetLatSpan); StatementHook();
  SetSourceLine(78); s.west = StoreDouble(s.lon0 + static_cast<Extended>(s.v) / 8); StatementHook();
  SetSourceLine(79); s.east = StoreDouble(s.lon0 + (static_cast<Extended>(s.v) + 1) / 8); StatementHook();
}

// ---- the scan ------------------------------------------------------------------------

void ScanSheets(ConversionState& run) {
  MapSheet& s = run.sheet;
  const ExtractWindow& w = run.window;

  SetSourceLine(64);
  OpenNamed(run.driveText, "\\zumei.csv", OpenMode::SequentialInput, kSheetIndexChannel);
  StatementHook();
  for (;;) {
    SetSourceLine(67); const bool indexEnd = AtEndOfData(kSheetIndexChannel) != 0; StatementHook();
    if (indexEnd) break;
    SetSourceLine(68);
    SelectFileInput(InputStatement::FieldList, kSheetIndexChannel);
    ReadFieldList({s.code, s.name});
    StatementHook();
    SetSourceLine(69);
    PushStringVariable(run.dataDirectory); PushStringVariable(s.code); LeftSubstring(4); ConcatStrings();
    PushStringConstant("\\"); ConcatStrings();
    AssignString(run.sheetDirectory);
    StatementHook();
    SetSourceLine(70);
    ToConsole();
    EmitStringItem("  ", ItemSeparator::Adjacent);
    PushStringVariable(s.code); EmitStringItem(ItemSeparator::Adjacent);
    StatementHook();
    ComputeMapSheet(s);  // [72]-[79]

    // A sheet that only touches the window along an edge is read as well.
    SetSourceLine(82);
    const bool overlaps = s.south <= w.ymax && s.north >= w.ymin && s.west <= w.xmax && s.east >= w.xmin;
    StatementHook();
    if (overlaps) {
      SetSourceLine(83);
      ShowEmptyLine(); StatementHook();
      ToConsole();
      PushSheetFileName(run); EmitStringItem(ItemSeparator::Adjacent);
      EmitStringItem("  ", ItemSeparator::Adjacent);
      PushStringVariable(s.name); EmitStringItem(ItemSeparator::EndOfStatement);
      StatementHook();
      SetSourceLine(84);
      PushSheetFileName(run); OpenChannel(OpenMode::SequentialInput, ShareDefault, kSheetFileChannel, std::nullopt);
      StatementHook();
      SetSourceLine(85);
      SelectFileInput(InputStatement::FieldList, kSheetFileChannel); ReadFieldList({run.headerRecord});
      StatementHook();

      SetSourceLine(87); run.k = 1; StatementHook();
      while (run.k <= kCellsPerSide) {
        // Every row record is read, in the window or not.
        SetSourceLine(88);
        SelectFileInput(InputStatement::FieldList, kSheetFileChannel); ReadFieldList({run.rowRecord});
        StatementHook();
        SetSourceLine(89); run.y = StoreDouble(s.north - (Extended{run.k} - 1) * run.latStep); StatementHook();
        // Closed at both ends: a row whose north edge is ymin is taken.
        SetSourceLine(91); const bool rowInWindow = run.y >= w.ymin && run.y <= w.ymax; StatementHook();
        if (rowInWindow) {
          SetSourceLine(92);
          BeginPictureOnConsole("####");
          EmitPictureItem(NumericKind::Double, run.k, ItemSeparator::Adjacent, PictureItemSite::DoubleVariable);
          EndPicture();
          StatementHook();
          SetSourceLine(93); run.m = 1; StatementHook();
          while (run.m <= kCellsPerSide) {
            SetSourceLine(94);
            PushStringVariable(run.rowRecord);
            MiddleSubstring(
                ToIntegerArgument(CheckedResult((Extended{run.m} - 1) * kColumnWidth + kFirstColumnPosition)),
                kColumnWidth);
            AssignString(run.columnField);
            StatementHook();
            // Byte for byte: a field cut short by a short record is never
            // the no-data mark; an empty one reads as elevation 0.
            SetSourceLine(95);
            PushStringVariable(run.columnField); PushStringConstant(kNoDataField);
            const bool hasData = CompareStrings() != 0;
            StatementHook();
            if (hasData) {
              SetSourceLine(96);
              PushStringVariable(run.columnField); run.h = StoreDouble(ValueOfTopString() / 10);
              StatementHook();
              SetSourceLine(97);
              run.x = StoreDouble((Extended{run.m} - 1) * run.lonStep + s.west);
              StatementHook();
              // Half-open: a column whose west edge is xmax is left out.
              SetSourceLine(99);
              const bool columnInWindow = run.x >= w.xmin && run.x < w.xmax;
              StatementHook();
              if (columnInWindow) {
                WriteRegion(run.x, run.y);               // [100]-[108]
                WriteCellListLine(run.x, run.y, run.h);  // [109]-[113]
                SetSourceLine(114);
                run.cellCount = AssignToInt32(static_cast<Extended>(run.cellCount) + 1);
                StatementHook();
              }
            }
            run.m = StoreDouble(Extended{run.m} + 1); StatementHook();  // next column
          }
        }
        run.k = StoreDouble(Extended{run.k} + 1); StatementHook();  // next row
      }
    }
    // Also after a sheet that was not opened: closing a free number does nothing.
    SetSourceLine(122); CloseChannels({kSheetFileChannel}); StatementHook();
    SetSourceLine(124); StatementHook();  // on to the next index record
  }
  SetSourceLine(125); CloseChannels({kSheetIndexChannel, kCellListChannel, kMapInfoChannel}); StatementHook();
}

}  // namespace dovrelt

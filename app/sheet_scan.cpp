// The sheet scan, statement by statement: index record, sheet rectangle,
// overlap test, and the rows and columns of an overlapping sheet.
#include "app/sheet_scan.hpp"

#include <string_view>

#include "app/mapinfo_writer.hpp"
#include "app/run_channels.hpp"
#include "app/run_statements.hpp"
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
  Statement(72, [&] {
    PushStringVariable(s.code); LeftSubstring(2); s.lat0 = StoreDouble(ValueOfTopString() * 2 / 3);
  });
  Statement(73, [&] {
    PushStringVariable(s.code); MiddleSubstring(3, 2); s.lon0 = StoreDouble(ValueOfTopString() + 100);
  });
  Statement(74, [&] { PushStringVariable(s.code); MiddleSubstring(5, 1); s.q = AssignToInt16(ValueOfTopString()); });
  Statement(75, [&] { PushStringVariable(s.code); RightSubstring(1); s.v = AssignToInt16(ValueOfTopString()); });
  Statement(76, [&] { s.south = StoreDouble(s.lat0 + Extended{kSheetLatSpan} * s.q); });
  Statement(77, [&] { s.north = StoreDouble(s.lat0 + (static_cast<Extended>(s.q) + 1) * kSheetLatSpan); });
  Statement(78, [&] { s.west = StoreDouble(s.lon0 + static_cast<Extended>(s.v) / 8); });
  Statement(79, [&] { s.east = StoreDouble(s.lon0 + (static_cast<Extended>(s.v) + 1) / 8); });
}

// ---- the scan ------------------------------------------------------------------------

void ScanSheets(ConversionState& run) {
  MapSheet& s = run.sheet;
  const ExtractWindow& w = run.window;

  Statement(64, [&] { OpenNamed(run.driveText, "\\zumei.csv", OpenMode::SequentialInput, run_channel::kSheetIndex); });
  for (;;) {
    const bool indexEnd = Statement(67, [&] { return AtEndOfData(run_channel::kSheetIndex) != 0; });
    if (indexEnd) break;
    Statement(68, [&] {
      SelectFileInput(InputStatement::FieldList, run_channel::kSheetIndex);
      ReadFieldList({s.code, s.name});
    });
    Statement(69, [&] {
      PushStringVariable(run.dataDirectory); PushStringVariable(s.code); LeftSubstring(4); ConcatStrings();
      PushStringConstant("\\"); ConcatStrings();
      AssignString(run.sheetDirectory);
    });
    Statement(70, [&] {
      ToConsole();
      EmitStringItem("  ", ItemSeparator::Adjacent);
      PushStringVariable(s.code); EmitStringItem(ItemSeparator::Adjacent);
    });
    ComputeMapSheet(s);  // [72]-[79]

    // A sheet that only touches the window along an edge is read as well.
    const bool overlaps = Statement(82, [&] {
      return s.south <= w.ymax && s.north >= w.ymin && s.west <= w.xmax && s.east >= w.xmin;
    });
    if (overlaps) {
      Statement(83, [&] { ShowEmptyLine(); });
      SameLineStatement([&] {
        ToConsole();
        PushSheetFileName(run); EmitStringItem(ItemSeparator::Adjacent);
        EmitStringItem("  ", ItemSeparator::Adjacent);
        PushStringVariable(s.name); EmitStringItem(ItemSeparator::EndOfStatement);
      });
      Statement(84, [&] {
        PushSheetFileName(run); OpenChannel(OpenMode::SequentialInput, ShareDefault, run_channel::kSheetFile, std::nullopt);
      });
      Statement(85, [&] {
        SelectFileInput(InputStatement::FieldList, run_channel::kSheetFile); ReadFieldList({run.headerRecord});
      });

      Statement(87, [&] { run.k = 1; });
      while (run.k <= kCellsPerSide) {
        // Every row record is read, in the window or not.
        Statement(88, [&] {
          SelectFileInput(InputStatement::FieldList, run_channel::kSheetFile); ReadFieldList({run.rowRecord});
        });
        Statement(89, [&] { run.y = StoreDouble(s.north - (Extended{run.k} - 1) * run.latStep); });
        // Closed at both ends: a row whose north edge is ymin is taken.
        const bool rowInWindow = Statement(91, [&] { return run.y >= w.ymin && run.y <= w.ymax; });
        if (rowInWindow) {
          Statement(92, [&] {
            BeginPictureOnConsole("####");
            EmitPictureItem(NumericKind::Double, run.k, ItemSeparator::Adjacent, PictureItemSite::DoubleVariable);
            EndPicture();
          });
          Statement(93, [&] { run.m = 1; });
          while (run.m <= kCellsPerSide) {
            Statement(94, [&] {
              PushStringVariable(run.rowRecord);
              MiddleSubstring(
                  ToIntegerArgument(CheckedResult((Extended{run.m} - 1) * kColumnWidth + kFirstColumnPosition)),
                  kColumnWidth);
              AssignString(run.columnField);
            });
            // Byte for byte: a field cut short by a short record is never
            // the no-data mark; an empty one reads as elevation 0.
            const bool hasData = Statement(95, [&] {
              PushStringVariable(run.columnField); PushStringConstant(kNoDataField);
              return CompareStrings() != 0;
            });
            if (hasData) {
              Statement(96, [&] { PushStringVariable(run.columnField); run.h = StoreDouble(ValueOfTopString() / 10); });
              Statement(97, [&] { run.x = StoreDouble((Extended{run.m} - 1) * run.lonStep + s.west); });
              // Half-open: a column whose west edge is xmax is left out.
              const bool columnInWindow = Statement(99, [&] { return run.x >= w.xmin && run.x < w.xmax; });
              if (columnInWindow) {
                WriteRegion(run_channel::kMif, run.x, run.y);                    // [100]-[108]
                WriteCellListLine(run_channel::kCellListOut, run.x, run.y, run.h);  // [109]-[113]
                Statement(114, [&] { run.cellCount = AssignToInt32(static_cast<Extended>(run.cellCount) + 1); });
              }
            }
            SameLineStatement([&] { run.m = StoreDouble(Extended{run.m} + 1); });  // next column
          }
        }
        SameLineStatement([&] { run.k = StoreDouble(Extended{run.k} + 1); });  // next row
      }
    }
    // Also after a sheet that was not opened: closing a free number does nothing.
    Statement(122, [&] { CloseChannels({run_channel::kSheetFile}); });
    Statement(124, [] {});  // on to the next index record
  }
  Statement(125, [&] { CloseChannels({run_channel::kSheetIndex, run_channel::kCellListOut, run_channel::kMif}); });
}

}  // namespace dovrelt

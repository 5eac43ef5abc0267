// The ".MIF" header, the cell polygons and the ".mid" rows, statement by
// statement as the run writes them.
#include "app/mapinfo_writer.hpp"

#include <string_view>

#include "app/conversion_state.hpp"
#include "app/run_statements.hpp"
#include "app/statement_forms.hpp"
#include "run/run_control.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"
#include "values/string_operations.hpp"

namespace dovrelt {
namespace {

// Fourteen characters a number: four places, the point, nine decimals. A longitude of 138.5 comes
// out as " 138.500000000", and the blank places before the digits are all that parts the two
// numbers of a point, as nothing is printed between them. With fewer leading places a latitude
// could run into the longitude before it.
constexpr std::string_view kPointPicture = "####.#########";

// One string constant on the interchange channel.
[[gnu::always_inline]] inline void PrintText(uint16_t channel, PlainItemText text, ItemSeparator after) {
  // The emit call takes no channel, so the target is selected again before each item.
  ToFile(channel);
  EmitPlainStringItem(text, after);
}

// A polygon point line: two numbers in the point picture, nothing between
// them, then the line end. A corner that is a sum or difference is an
// expression; the edges themselves are variables.
void PrintPoint(uint16_t channel, double lon, PictureItemSite lonSite, double lat, PictureItemSite latSite) {
  // The picture holds one number field, so the latitude goes through the same field again after
  // the longitude. The longitude's separator keeps the line open, the latitude's ends it.
  BeginPictureOnFile(channel, kPointPicture);
  EmitPictureDouble(lon, ItemSeparator::Adjacent, lonSite);
  EmitPictureDouble(lat, ItemSeparator::EndOfStatement, latSite);
  EndPicture();
}

// One value of the attribute row in its picture, the line left open unless
// it is the last.
void PrintAttribute(uint16_t channel, std::string_view picture, double value, ItemSeparator after) {
  BeginPictureOnFile(channel, picture);
  EmitPictureDouble(value, after, PictureItemSite::DoubleVariable);
  EndPicture();
}

// The site has to describe the argument beside it: an edge passed as it stands is a variable, a
// corner computed in the call is an expression. Change both together.
constexpr PictureItemSite kVariable = PictureItemSite::DoubleVariable;
constexpr PictureItemSite kExpression = PictureItemSite::DoubleExpression;

}  // namespace

// ---- the header ------------------------------------------------------------------

void WriteMifHeader(uint16_t channel) {
  Statement(48, [&] { PrintText(channel, "Version 300", ItemSeparator::EndOfStatement); });
  // Leaves the line open for statement 50, so the 14 statements 48-61 give 13 lines.
  Statement(49, [&] { PrintText(channel, "Charset ", ItemSeparator::Adjacent); });
  Statement(50, [&] {
    ToFile(channel);
    // Code 34 is the double quote. The text is built on the string stack, each concatenation
    // joining the top two, and completes the line as Charset "WindowsJapanese".
    CharCodesToString({34}); PushStringConstant("WindowsJapanese"); ConcatStrings();
    CharCodesToString({34}); ConcatStrings();
    EmitStringItem(ItemSeparator::EndOfStatement);
  });
  Statement(51, [&] {
    ToFile(channel);
    // Built up in four pieces to Delimiter ",", the same comma that WriteMidRow prints between its
    // values.
    PushStringConstant("Delimiter "); CharCodesToString({34}); ConcatStrings();
    PushStringConstant(","); ConcatStrings(); CharCodesToString({34}); ConcatStrings();
    EmitStringItem(ItemSeparator::EndOfStatement);
  });
  Statement(52, [&] { PrintText(channel, "CoordSys Earth Projection 1, 0", ItemSeparator::EndOfStatement); });
  // The count must equal the column lines that follow, and their order must be the order of the
  // values in WriteMidRow.
  Statement(53, [&] { PrintText(channel, "Columns 6", ItemSeparator::EndOfStatement); });
  Statement(54, [&] { PrintText(channel, "  h Integer", ItemSeparator::EndOfStatement); });
  Statement(55, [&] { PrintText(channel, "  e_l Decimal(12, 10)", ItemSeparator::EndOfStatement); });
  Statement(56, [&] { PrintText(channel, "  e_m Decimal(12, 10)", ItemSeparator::EndOfStatement); });
  Statement(57, [&] { PrintText(channel, "  kei Decimal(6, 1)", ItemSeparator::EndOfStatement); });
  Statement(58, [&] { PrintText(channel, "  hou Decimal(7, 1)", ItemSeparator::EndOfStatement); });
  Statement(59, [&] { PrintText(channel, "  lap Decimal(9, 2)", ItemSeparator::EndOfStatement); });
  Statement(60, [&] { PrintText(channel, "Data", ItemSeparator::EndOfStatement); });
  Statement(61, [&] { ToFile(channel); EmitEmptyStatement(); });
}

// ---- one cell polygon ---------------------------------------------------------------

void WriteRegion(uint16_t channel, double x, double y) {
  Statement(100, [&] { PrintText(channel, "Region  1", ItemSeparator::EndOfStatement); });
  // The number of points that follow: four corners and the first one again.
  Statement(101, [&] { PrintText(channel, "  5", ItemSeparator::EndOfStatement); });
  Statement(102, [&] { PrintPoint(channel, x, kVariable, y, kVariable); });
  // The sum is taken in extended precision and rounded to double once, before the picture formats
  // it. The scan spaces cells by run.lonStep and run.latStep, so these constants must agree with
  // them for neighbouring polygons to meet.
  Statement(103, [&] { PrintPoint(channel, StoreDouble(Extended{x} + kLonStep), kExpression, y, kVariable); });
  Statement(104, [&] {
    PrintPoint(channel, StoreDouble(Extended{x} + kLonStep), kExpression, StoreDouble(Extended{y} - kLatStep), kExpression);
  });
  Statement(105, [&] { PrintPoint(channel, x, kVariable, StoreDouble(Extended{y} - kLatStep), kExpression); });
  Statement(106, [&] { PrintPoint(channel, x, kVariable, y, kVariable); });
  Statement(107, [&] { PrintText(channel, "    Pen (1,2,0) ", ItemSeparator::EndOfStatement); });
  Statement(108, [&] { PrintText(channel, "    Brush (1,0,16777215)", ItemSeparator::EndOfStatement); });
}

// ---- one attribute row ------------------------------------------------------------------

void WriteMidRow(uint16_t channel, const CellValues& values) {
  // Rows belong to polygons by position alone: the nth row describes the nth region of the ".MIF",
  // so cells must be written here in the order the scan wrote them. Statements 268-277 leave the
  // line open, and 278 ends it.
  Statement(268, [&] {
    ToFile(channel);
    EmitNumberItem(NumericKind::Single, values.h, ItemSeparator::Adjacent);
  });
  Statement(269, [&] { PrintText(channel, ",", ItemSeparator::Adjacent); });
  // Ten decimals, as the header declares for e_l and e_m. A change to a picture here needs the
  // matching Decimal line changed too.
  Statement(270, [&] { PrintAttribute(channel, "##.##########", values.e_l, ItemSeparator::Adjacent); });
  Statement(271, [&] { PrintText(channel, ",", ItemSeparator::Adjacent); });
  Statement(272, [&] { PrintAttribute(channel, "##.##########", values.e_m, ItemSeparator::Adjacent); });
  Statement(273, [&] { PrintText(channel, ",", ItemSeparator::Adjacent); });
  Statement(274, [&] { PrintAttribute(channel, "###.#", values.kei, ItemSeparator::Adjacent); });
  Statement(275, [&] { PrintText(channel, ",", ItemSeparator::Adjacent); });
  Statement(276, [&] { PrintAttribute(channel, "####.#", values.hou, ItemSeparator::Adjacent); });
  Statement(277, [&] { PrintText(channel, ",", ItemSeparator::Adjacent); });
  Statement(278, [&] { PrintAttribute(channel, "######.##", values.lap, ItemSeparator::EndOfStatement); });
}

}  // namespace dovrelt

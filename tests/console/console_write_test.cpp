// The console's write rules: bytes written -> rows and cursor.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/screen_buffer.hpp"
#include "support/fake_console_backend.hpp"

namespace dovrelt {
namespace {

using testing_support::Sjis;
using testing_support::Utf8;

// Checks how written bytes become rows on a screen of 24 rows by 80 columns, and where the cursor
// ends. The table sends the writes of a case one after another to the same screen, so a first byte
// waiting for its second carries over between them; then the listed rows and the cursor are
// compared. Rows are compared as UTF-8 without trailing blanks, and the separate tests look at
// what this hides: cell roles, colours, the scroll count and the copied text.
std::string RowText(const ScreenBuffer& buffer, int row) {
  std::string bytes = buffer.RowBytes(row);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return Utf8(bytes);
}

// The two bytes of one character, 0x82 and 0xA0, kept apart so that a case can split them between
// writes.
const std::string kLeadA = Sjis("あ").substr(0, 1);
const std::string kTrailA = Sjis("あ").substr(1, 1);

struct WriteCase {
  const char* name;
  std::vector<std::string> writes;    // Shift-JIS, one ConsoleWrite each
  // Rows not listed are not checked, so a row that must be empty is listed with an empty text.
  std::map<int, std::string> rows;    // row -> expected text (UTF-8, trailing blanks removed)
  ConsoleCursor cursor;
  // GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
  // instead of a dump of the struct's bytes.
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

// Each line ends with a line feed, so from row 0 a count of 23 reaches the last row without
// scrolling, and 24 scrolls once.
std::string Lines(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}

class ConsoleWriteTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWriteTable, RowsAndCursor) {
  const WriteCase& c = GetParam();
  ConsoleScreen screen;
  for (const std::string& w : c.writes) ConsoleWrite(screen, w.data(), w.size());
  for (const auto& [row, text] : c.rows) EXPECT_EQ(text, RowText(screen.buffer, row)) << "row " << row;
  EXPECT_EQ(c.cursor.column, screen.cursor.column);
  EXPECT_EQ(c.cursor.row, screen.cursor.row);
}

// A full row wraps at once: 80 bytes put the cursor at the start of row 1, and a line end after
// them leads on to row 2, while 79 bytes and a line end take one row only. A double-byte character
// is not split between rows: after 79 columns it moves down whole, after 78 it still fits.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConsoleWriteTable,
    ::testing::Values(
        WriteCase{"FullRowThenCrLfLeavesEmptyRow", {std::string(80, 'a'), "\r\n"},
                  {{0, std::string(80, 'a')}, {1, ""}}, {0, 2}},
        WriteCase{"LineFeedKeepsColumn", {"ab\ncd"}, {{0, "ab"}, {1, "  cd"}}, {4, 1}},
        WriteCase{"CarriageReturnOverwritesFromStart", {"abcdef\rXY"}, {{0, "XYcdef"}}, {2, 0}},
        WriteCase{"LongRunWraps", {std::string(85, 'a')}, {{0, std::string(80, 'a')}, {1, "aaaaa"}}, {5, 1}},
        WriteCase{"ShortLineThenCrLfTakesOneRow", {std::string(79, 'y') + "\r\n", "z"},
                  {{0, std::string(79, 'y')}, {1, "z"}}, {1, 1}},
        WriteCase{"DoubleByteAtColumn79StartsNextRow", {std::string(79, 'x'), Sjis("あ")},
                  {{0, std::string(79, 'x')}, {1, "あ"}}, {2, 1}},
        // 0xF0-0xFC lead the user-defined and extension rows ("ⅰ" is 0xFA 0x40).
        WriteCase{"ExtensionRowDoubleByteAtColumn79StartsNextRow", {std::string(79, 'x') + "\xFA\x40"},
                  {{0, std::string(79, 'x')}, {1, "ⅰ"}}, {2, 1}},
        WriteCase{"DoubleByteSplitInsideOneRun", {std::string(79, 'x') + Sjis("あい")},
                  {{0, std::string(79, 'x')}, {1, "あい"}}, {4, 1}},
        WriteCase{"DoubleByteEndingAtEdge", {std::string(78, 'x') + Sjis("あ")},
                  {{0, std::string(78, 'x') + "あ"}, {1, ""}}, {0, 1}},
        WriteCase{"LeadByteCompletedByNextWrite", {"ab" + kLeadA, kTrailA + "c"}, {{0, "abあc"}}, {5, 0}},
        WriteCase{"LeadByteAtColumn79CompletedOnNextRow", {std::string(79, 'x') + kLeadA, kTrailA},
                  {{0, std::string(79, 'x')}, {1, "あ"}}, {2, 1}},
        // The cursor moved between the writes: the blank stays and the byte
        // is taken alone (0xB1 is the half-width katakana A).
        WriteCase{"LeadByteDroppedAfterCursorMove", {"ab" + kLeadA, "\n", "\xb1"}, {{0, "ab"}, {1, "   ｱ"}}, {4, 1}},
        WriteCase{"LeadByteBeforeLineEndIsBlank", {"ab" + kLeadA + "\r\nc"}, {{0, "ab"}, {1, "c"}}, {1, 1}},
        WriteCase{"LineFeedOnLastRowScrolls", {Lines(0, 24)}, {{0, "L1"}, {22, "L23"}, {23, ""}}, {0, 23}},
        WriteCase{"FullLastRowScrollsAtOnce", {Lines(0, 23), std::string(80, 'z')},
                  {{0, "L1"}, {21, "L22"}, {22, std::string(80, 'z')}, {23, ""}}, {0, 23}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleWrite, DoubleByteCellsCarryTheirRoles) {
  ConsoleScreen screen;
  std::string text = std::string(79, 'x') + Sjis("あ");
  ConsoleWrite(screen, text.data(), text.size());
  // The column skipped by the wrap must be an ordinary blank, not half of the character that went
  // to row 1.
  EXPECT_EQ(0x20, screen.buffer.Cell(0, 79).byte);
  EXPECT_EQ(CellRole::SingleByte, screen.buffer.Cell(0, 79).role);
  EXPECT_EQ(CellRole::LeadByte, screen.buffer.Cell(1, 0).role);
  EXPECT_EQ(CellRole::TrailByte, screen.buffer.Cell(1, 1).role);
  EXPECT_EQ(0x82, screen.buffer.Cell(1, 0).byte);
  EXPECT_EQ(0xA0, screen.buffer.Cell(1, 1).byte);
}

TEST(ConsoleWrite, ScrolledRowsAreCountedAndBlankInCurrentColours) {
  ConsoleScreen screen;
  screen.colours.background = CellColour{0, 0, 128};
  std::string text = Lines(0, 26);
  ConsoleWrite(screen, text.data(), text.size());
  // Of the 26 line feeds, 23 lead down to the last row and the other 3 scroll, which leaves L3 on
  // top.
  EXPECT_EQ(3u, screen.buffer.ScrollCount());
  EXPECT_EQ("L3", RowText(screen.buffer, 0));
  // Nothing was written at column 40, so this colour can only come from blanking the row that
  // scrolled in.
  EXPECT_EQ((CellColour{0, 0, 128}), screen.buffer.Cell(23, 40).background);
}

// Blanks inside a row are kept, and a blank screen gives an empty text rather than bare line ends.
TEST(CopyScreenText, RowsWithoutTrailingBlanksAndWithoutBlankRows) {
  ConsoleScreen screen;
  std::string text = "first   \r\n\r\n" + Sjis("三行目") + "  x";
  ConsoleWrite(screen, text.data(), text.size());
  EXPECT_EQ("first\r\n" + Sjis("三行目") + "  x\r\n", CopyScreenText(screen.buffer));
  EXPECT_EQ("", CopyScreenText(ScreenBuffer{}));
}

}  // namespace
}  // namespace dovrelt

// The line editor through the window: keys in, text, screen and beeps out.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/console_window.hpp"
#include "support/expect_raise.hpp"
#include "support/fake_console_backend.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

using testing_support::FakeConsoleBackend;
using testing_support::KeyStep;
using testing_support::Sjis;
using testing_support::Utf8;

// Checks what typed keys do to the line being edited, by running key scripts through a console
// window on a fake backend. A case writes a prompt, loads its script and calls ReadLine, which
// takes keys until code 13; then the returned text, the screen rows and the beeps are compared.
// The separate tests cover type-ahead, the caret in the frames, the break code and a script that
// runs out, which makes the window go away and the read fail.
constexpr PlatformKey Left = PlatformKey::Left;
constexpr PlatformKey Right = PlatformKey::Right;
constexpr PlatformKey Home = PlatformKey::Home;
constexpr PlatformKey End = PlatformKey::End;
constexpr PlatformKey Insert = PlatformKey::Insert;
constexpr PlatformKey Delete = PlatformKey::Delete;

// Trailing blanks are cut, so cells cleared by a shorter rewrite compare as empty, while
// characters wrongly left behind would still show.
std::string RowText(const ConsoleWindow& window, int row) {
  std::string bytes = window.Screen().buffer.RowBytes(row);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return Utf8(bytes);
}

struct Console {
  Console() {
    auto backend = std::make_unique<FakeConsoleBackend>();
    fake = backend.get();
    window = std::make_unique<ConsoleWindow>(std::move(backend), "t");
  }
  void Write(const std::string& bytes) { window->Write(bytes.data(), bytes.size()); }
  // False covers both a refused line and a window that went away, so a test that cares which must
  // ask the window. If ReadLine raises, line keeps its old value.
  bool Read(std::string* line) {
    char buffer[256];
    size_t length = 0;
    // The limit of 255 is the longest line itself: that many bytes can come back, with the length
    // and not a terminator marking the end.
    bool ok = window->ReadLine(buffer, 255, &length) == LineRead::Taken;
    line->assign(buffer, length);
    return ok;
  }
  FakeConsoleBackend* fake;
  std::unique_ptr<ConsoleWindow> window;
};

// The prompt's cursor ends on row 23 at column 70.
std::string PromptOnLastRow() { return std::string(23, '\n') + std::string(70, 'p'); }

struct EditCase {
  const char* name;
  std::string prompt;  // Shift-JIS
  std::vector<KeyStep> keys;
  std::string text;                // UTF-8
  // Read after the line end was written, so input on the last row has already scrolled up by one
  // more row.
  std::map<int, std::string> rows;  // after the input ended
  int beeps;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class LineEditorTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorTable, TextScreenAndBeeps) {
  const EditCase& c = GetParam();
  Console console;
  console.Write(c.prompt);
  console.fake->Type(c.keys);
  std::string line;
  // Each script in the table ends with 13; without it the script would run out and this would
  // fail.
  ASSERT_TRUE(console.Read(&line));
  EXPECT_EQ(c.text, Utf8(line));
  for (const auto& [row, text] : c.rows) EXPECT_EQ(text, RowText(*console.window, row)) << "row " << row;
  EXPECT_EQ(c.beeps, console.fake->beeps);
}

// Leaves two free columns, so one single-byte character puts the next double-byte one at column
// 79, where it must wrap.
const std::string kP78(78, 'p');

// LineFull: the 256th x and the y are refused, hence two beeps, and 255 is three rows of 80 and 15
// on row 3. Orphaned second byte: the new character covers a and the first half of the next one,
// whose other half turns blank. Scrolling: from column 70 of row 23, ten a's fill the row and
// scroll it, ten more follow, and Enter scrolls again, so the text ends on rows 21 and 22. Home
// and Delete after that must work from the moved start row, not the one where input began.
INSTANTIATE_TEST_SUITE_P(
    Edits, LineEditorTable,
    ::testing::Values(
        EditCase{"ArrowsAndBackspace", "? ", {"abc", Left, Left, 8, "X", 13}, "Xbc", {{0, "? Xbc"}}, 0},
        EditCase{"NothingToDeleteAtTheEdges", "? ", {"ab", Home, 8, End, Delete, 13}, "ab", {{0, "? ab"}}, 0},
        EditCase{"DeleteAtCursor", "? ", {"abc", Home, Delete, 13}, "bc", {{0, "? bc"}}, 0},
        EditCase{"DeleteToEnd", "? ", {"abcdef", Home, Right, Right, 5, 13}, "ab", {{0, "? ab"}}, 0},
        EditCase{"ClearLine", "? ", {"abc", 12, "d", 13}, "d", {{0, "? d"}}, 0},
        EditCase{"StartAndEndCodes", "", {"bc", 11, "a", 21, "d", 13}, "abcd", {{0, "abcd"}}, 0},
        EditCase{"BackspaceTakesWholeDoubleByte", "", {"aあ", 8, 13}, "a", {{0, "a"}}, 0},
        EditCase{"ArrowsStepOverDoubleBytes", "", {"あいう", Left, Left, 8, 13}, "いう", {{0, "いう"}}, 0},
        EditCase{"InsertBeforeDoubleByte", "", {"いう", Home, "あ", 13}, "あいう", {{0, "あいう"}}, 0},
        EditCase{"OverwriteOneByteOverDoubleByte", "", {"あい", Home, Insert, "x", 13}, "x い", {{0, "x い"}}, 0},
        EditCase{"OverwriteDoubleByteOverOneByte", "", {"abc", Home, Insert, "あ", 13}, "あc", {{0, "あc"}}, 0},
        EditCase{"OverwriteLeavesOrphanedSecondByteBlank", "", {"aいb", Home, Insert, "あ", 13}, "あ b",
                 {{0, "あ b"}}, 0},
        EditCase{"OverwriteLastOneByteGrowsByOne", "", {"ab", Left, Insert, "あ", 13}, "aあ", {{0, "aあ"}}, 0},
        EditCase{"OverwriteAtEndAppends", "", {"ab", Insert, "c", 13}, "abc", {{0, "abc"}}, 0},
        EditCase{"InsertKeyToggles", "", {"abc", Home, Insert, "x", Insert, "y", 13}, "xybc", {{0, "xybc"}}, 0},
        EditCase{"ControlCodesIgnored", "", {"a", 30, 31, 9, 27, 1, 26, "b", 13}, "ab", {{0, "ab"}}, 0},
        EditCase{"FirstByteWithoutSecondIsDropped", "", {"ab", 0x82, 8, 13}, "a", {{0, "a"}}, 0},
        EditCase{"DoubleByteEchoWrapsAtColumn79", kP78, {"aあ", 13}, "aあ", {{0, kP78 + "a"}, {1, "あ"}}, 0},
        EditCase{"ExtensionRowDoubleByteIsOneCharacter", kP78, {"aⅰ", Left, 8, 13}, "ⅰ", {{0, kP78 + "ⅰ"}, {1, ""}}, 0},
        EditCase{"RewriteAfterDeleteUnwraps", kP78, {"aあ", Home, Delete, 13}, "あ", {{0, kP78 + "あ"}, {1, ""}},
                 0},
        EditCase{"LineFullRefusesWithBeep", "", {std::string(256, 'x'), Home, "y", 13}, std::string(255, 'x'),
                 {{3, std::string(15, 'x')}}, 2},
        EditCase{"StartRowMovesUpWhenInputScrolls", PromptOnLastRow(), {std::string(20, 'a'), 13},
                 std::string(20, 'a'), {{21, std::string(70, 'p') + std::string(10, 'a')}, {22, std::string(10, 'a')}},
                 0},
        EditCase{"EditAfterScrollRewritesTheMovedRows", PromptOnLastRow(), {std::string(20, 'a'), Home, Delete, 13},
                 std::string(19, 'a'), {{21, std::string(70, 'p') + std::string(10, 'a')}, {22, std::string(9, 'a')}},
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys typed ahead serve as input up to the first Enter. The rest of the queue is dropped at the
// end of the line, so it cannot answer the next question.
TEST(ConsoleReadLine, EndsWithCaretBackCrLfAndTypeAheadDiscarded) {
  Console console;
  console.Write("? ");
  console.fake->Type({"12", 13, "34", 13});
  console.window->HandleWaitingMessages();  // keys typed during a computation
  EXPECT_TRUE(console.window->KeyWaiting());
  std::string line;
  ASSERT_TRUE(console.Read(&line));
  EXPECT_EQ("12", line);
  EXPECT_FALSE(console.window->KeyWaiting());  // the second line went with the first
  EXPECT_FALSE(console.window->CaretVisible());
  EXPECT_EQ((ConsoleCursor{0, 1}), console.window->Screen().cursor);
  // What the backend was last given is the screen, caret hidden.
  EXPECT_FALSE(console.fake->lastFrame.caretVisible);
  // The prompt takes cells 0 and 1 and the digits 2 and 3, so this is the last character typed.
  EXPECT_EQ('2', console.fake->cells[3].byte);
  // A stream sees the prompt, the line and the line end.
  EXPECT_EQ("? 12\r\n", console.fake->stream);
}

TEST(ConsoleReadLine, CaretShownAtTheCursorWhileWaiting) {
  Console console;
  console.Write("? ");
  console.fake->Type({"ab", Left});
  std::string line;
  EXPECT_FALSE(console.Read(&line));  // the script ends: the window goes away
  ASSERT_FALSE(console.fake->waits.empty());
  const ConsoleFrame& waiting = console.fake->waits.back();
  EXPECT_TRUE(waiting.caretVisible);
  // The prompt and "ab" bring the cursor to column 4, and Left takes it back to 3.
  EXPECT_EQ(3, waiting.cursorColumn);
  EXPECT_EQ(ConsolePort::Designation::Gone, console.window->CheckWindow());
  EXPECT_TRUE(console.fake->closed);
}

// The frames tell the backend the mode, so that its caret can show it; the
// next line starts in insert mode again, and a wait for any key after an
// overwriting line shows the plain caret.
TEST(ConsoleReadLine, OverwriteModeIsInTheFramesWhileTheLineIsTyped) {
  Console console;
  console.fake->Type({Insert, "x", 13});
  std::string line;
  ASSERT_TRUE(console.Read(&line));
  EXPECT_FALSE(console.fake->lastFrame.overwriteCaret);
  console.fake->Type({"ab", Insert, "c", Insert, "d"});
  EXPECT_FALSE(console.Read(&line));  // the script ends: the window goes away
  std::vector<bool> overwrite;
  // Each frame is recorded before the awaited key acts, so a change of mode shows one entry later:
  // the wait that receives Insert is still false, the one for x is true. The tenth entry is the
  // wait at which the script ran out.
  for (const ConsoleFrame& frame : console.fake->waits) overwrite.push_back(frame.overwriteCaret);
  // Waits for: Insert x Enter | a b Insert c Insert d (end).
  EXPECT_EQ((std::vector<bool>{false, true, true, false, false, false, true, true, false, false}), overwrite);

  // A new console is needed because the first one's window is gone. The k stays in the script
  // during the read, since it was never pumped into the queue, and then ends the wait.
  Console waiting;
  waiting.fake->Type({Insert, "y", 13, 'k'});
  ASSERT_TRUE(waiting.Read(&line));
  waiting.window->WaitForAnyKey("k?", 2);
  ASSERT_FALSE(waiting.fake->waits.empty());
  EXPECT_TRUE(waiting.fake->waits.back().caretVisible);
  EXPECT_FALSE(waiting.fake->waits.back().overwriteCaret);
}

// With no read open, the pumped keys pile up in the queue and the 256th is refused. Enter is added
// to the script only afterwards, because the full queue would refuse it too; the read takes the
// 255 queued codes first and then finds it.
TEST(ConsoleReadLine, TypeAheadQueueHolds255Codes) {
  Console console;
  console.fake->Type({std::string(256, 'k')});
  console.window->HandleWaitingMessages();
  EXPECT_EQ(1, console.fake->beeps);  // the 256th key
  console.fake->Type({13});
  std::string line;
  ASSERT_TRUE(console.Read(&line));
  EXPECT_EQ(std::string(255, 'k'), line);
}

// After Home the cursor stands at column 2. Going to the end first matters when the input covers
// several rows, as a line end written at its start would leave the cursor inside the text.
TEST(ConsoleReadLine, Code24GoesToTheEndWritesCrLfAndRaisesBreakCode) {
  Console console;
  console.Write("? ");
  console.fake->Type({"abc", Home, 24});
  std::string line;
  // Code 24 raises an error with its own location, unlike code 3, which calls the break procedure.
  // No line is returned, yet the line end is written and the caret hidden before the raise.
  EXPECT_RAISES(error_code::kBreak, kLineEditorBreakLocation, console.Read(&line));
  EXPECT_EQ("? abc", RowText(*console.window, 0));
  EXPECT_EQ((ConsoleCursor{0, 1}), console.window->Screen().cursor);
  EXPECT_FALSE(console.window->CaretVisible());
}

}  // namespace
}  // namespace dovrelt

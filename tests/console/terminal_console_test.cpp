// The console in a real terminal: the probe program in a tmux pane, typed
// into with send-keys, its screen read with capture-pane.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_console_backend.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

using testing_support::FileLines;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;
using testing_support::Sjis;
using testing_support::SleepMilliseconds;
using testing_support::TmuxSession;
using testing_support::WaitForLine;

// Runs the console probe inside a tmux pane and checks it from two sides: the pane's text, cursor
// and mode flags as tmux reports them, and the record file the probe appends to. The fixture
// builds the shell command and owns the folder with the record. The probe runs on its own, so the
// tests wait for a text or a record line before they type or compare. A record can still be read
// when the pane is gone.
const std::string kProbe = std::string(DOVRELT_BINARY_DIR) + "/console_probe";

class TerminalConsole : public ::testing::Test {
 protected:
  // Skipping here keeps the test bodies from running, so they can use tmux without checking for
  // it.
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  std::string Record() const { return folder_ / "record"; }

  // The probe with its steps, in a pane of the given size.
  std::unique_ptr<TmuxSession> Start(std::initializer_list<std::string> steps, int columns = 80, int rows = 24) {
    std::vector<std::string> words = {kProbe, Record()};
    words.insert(words.end(), steps.begin(), steps.end());
    std::string command;
    // Each word is quoted by itself because a shell parses the command; prompts with spaces or
    // brackets thus stay one argument. A "\\r\\n" in a step arrives as backslash and letter, and
    // the probe turns it into CR and LF.
    for (const std::string& w : words) command += (command.empty() ? "" : " ") + ShellQuote({w});
    return StartShell(command, columns, rows);
  }

  std::unique_ptr<TmuxSession> StartShell(const std::string& command, int columns = 80, int rows = 24) {
    auto tmux = std::make_unique<TmuxSession>(command, columns, rows);
    // EXPECT and not ASSERT, since gtest's fatal assertions only compile in functions that return
    // void.
    EXPECT_TRUE(tmux->Started());
    return tmux;
  }

  std::vector<std::string> Records() const { return FileLines(Record()); }

  // A fixture member outlives the test body's local session, so the folder object is still there
  // while the session is torn down.
  ScratchFolder folder_;
};

TEST_F(TerminalConsole, JapanesePromptsAnswersAndTheKeyWait) {
  auto tmux = Start({});
  ASSERT_TRUE(tmux->WaitForText("ＣＤドライブ（ 例　r: ）"));
  EXPECT_EQ("国土地理院５０ｍメッシュ標高", tmux->Row(0));
  // The arrow is a double-byte character that terminals may draw one column
  // wide; the rest of the row stays in its place either way.
  EXPECT_NE(std::string::npos, tmux->Row(1).find("傾斜（傾斜，方向，ラプラシアン）mapinfo　計算・変換"));
  EXPECT_EQ("ＣＤドライブ（ 例　r: ）", tmux->Row(2));
  // Ten double-byte characters take 20 columns and the two spaces, "r" and ":" take 4, which puts
  // the cursor at column 24.
  EXPECT_EQ(24, tmux->CursorColumn());
  EXPECT_EQ(2, tmux->CursorRow());
  EXPECT_EQ("console_probe", tmux->Format("#{pane_title}"));
  EXPECT_EQ("1", tmux->Format("#{alternate_on}"));

  tmux->Type("r:");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("ymax（緯度方向北側，十進数で）?"));
  EXPECT_EQ("ＣＤドライブ（ 例　r: ）r:", tmux->Row(2));
  EXPECT_EQ("緯度方向最大0.167(0.10程度)　経度方向最大0.25(0.15程度)を目安にしてください。", tmux->Row(4));

  tmux->Type("0.5");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("任意のキーを押してください"));
  // The prompt with 0.5 is on row 5 and Enter moves to row 6; the key text starts with its own CR
  // LF, so it lands on row 7.
  EXPECT_EQ("任意のキーを押してください", tmux->Row(7));
  tmux->Keys({"Up"});
  ASSERT_TRUE(tmux->WaitForExit());
  EXPECT_EQ(0, tmux->ExitStatus());
  EXPECT_EQ("0", tmux->FormatOnceItIs("#{alternate_on}", "0"));
  EXPECT_EQ((std::vector<std::string>{"line:r:", "line:0.5", "key", "end"}), Records());
}

TEST_F(TerminalConsole, EditingWithArrowsBackspaceDeleteAndInsert) {
  auto tmux = Start({"read:? "});
  ASSERT_TRUE(tmux->WaitForText("?"));
  tmux->Type("abc");
  // The two Lefts put the cursor after "a", and Backspace leaves "bc" with the cursor at its
  // start. X goes in there, d goes to the end, and Home with Delete takes the X out again. Z after
  // the Insert key then gives "Zcd".
  tmux->Keys({"Left", "Left", "BSpace"});
  tmux->Type("X");
  tmux->Keys({"End"});
  tmux->Type("d");
  tmux->Keys({"Home", "DC", "IC"});
  tmux->Type("Z");
  ASSERT_TRUE(tmux->WaitForText("? Zcd"));
  // Two columns of prompt plus the Z: the cursor stays behind the typed character, not at the end
  // of the line.
  EXPECT_EQ(3, tmux->CursorColumn());
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
  EXPECT_EQ((std::vector<std::string>{"line:Zcd", "end"}), Records());
}

TEST_F(TerminalConsole, DoubleByteCharactersWrapAtColumn79) {
  // The x's fill columns 0 to 78, and the one column left cannot hold a double-byte character, so
  // both move to row 1. After 77 y's the first typed character still fits in columns 77 and 78,
  // and the second wraps to row 3.
  auto tmux = Start({"write:" + std::string(79, 'x') + "漢字\\r\\n", "write:" + std::string(77, 'y'), "read:"});
  ASSERT_TRUE(tmux->WaitForText("漢字"));
  EXPECT_EQ(std::string(79, 'x'), tmux->Row(0));
  EXPECT_EQ("漢字", tmux->Row(1));
  tmux->Type("あい");  // as an input method sends them
  ASSERT_TRUE(tmux->WaitForText("い"));
  EXPECT_EQ(std::string(77, 'y') + "あ", tmux->Row(2));
  EXPECT_EQ("い", tmux->Row(3));
  EXPECT_EQ(2, tmux->CursorColumn());
  EXPECT_EQ(3, tmux->CursorRow());
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
  // The wrap exists only on the screen; the answer is one unbroken line.
  EXPECT_EQ("line:" + Sjis("あい"), Records().at(0));
}

TEST_F(TerminalConsole, CtrlCDuringInputBreaksAndTheTerminalIsRestored) {
  std::string before = folder_ / "before";
  std::string after = folder_ / "after";
  // The shell stays a moment after the probe, so the pane can be looked at
  // as the probe left it.
  auto tmux = StartShell("stty -g > " + ShellQuote({before}) + "; " + ShellQuote({kProbe, Record(), "read:? "}) +
                         "; stty -g > " + ShellQuote({after}) + "; echo done; sleep 5");
  ASSERT_TRUE(tmux->WaitForText("?"));
  tmux->Type("12");
  tmux->Keys({"C-c"});
  ASSERT_TRUE(tmux->WaitForText("done"));
  EXPECT_EQ((std::vector<std::string>{"break"}), Records());
  // Without this check, two empty files would compare as equal and prove nothing.
  ASSERT_FALSE(FileLines(before).empty());
  EXPECT_EQ(FileLines(before), FileLines(after));
  EXPECT_EQ("0", tmux->FormatOnceItIs("#{alternate_on}", "0"));
  EXPECT_EQ("1", tmux->Format("#{cursor_flag}"));
  EXPECT_EQ("0", tmux->Format("#{mouse_any_flag}"));
}

TEST_F(TerminalConsole, KillingThePaneAtAPromptClosesTheWindow) {
  auto tmux = Start({"read:? "});
  ASSERT_TRUE(tmux->WaitForText("?"));
  tmux->Type("half typed");
  tmux->KillPane();
  EXPECT_TRUE(WaitForLine(Record(), "gone"));
  // The unfinished text is dropped: the read ends as window gone, not as a taken line.
  EXPECT_EQ((std::vector<std::string>{"gone"}), Records());
}

TEST_F(TerminalConsole, SmallerTerminalShowsThePartAroundTheCursor) {
  auto tmux = Start({"lines:15", "read:? "}, 40, 10);
  ASSERT_TRUE(tmux->WaitForText("L15"));
  // Grid rows 6..15 are in view, the prompt's row at the bottom.
  EXPECT_EQ("L07", tmux->Row(0));
  // The prompt is on grid row 15, so a 10-row view starts at row 6, which holds L07; L15 on grid
  // row 14 shows at 8.
  EXPECT_EQ("L15", tmux->Row(8));
  EXPECT_EQ("?", tmux->Row(9));
  tmux->Type(std::string(45, 'a'));
  // The cursor is at column 47: the view now starts at column 8.
  ASSERT_TRUE(tmux->WaitFor([](const auto& rows) { return rows.size() > 9 && rows[9] == std::string(39, 'a'); }));
  // L07 covers only grid columns 0 to 2, left of a view that starts at column 8. The cursor shows
  // at 47 - 8 = 39.
  EXPECT_EQ("", tmux->Row(0));
  EXPECT_EQ(39, tmux->CursorColumn());
  EXPECT_EQ(9, tmux->CursorRow());

  // Made large enough, the whole grid shows again, from the top-left corner.
  tmux->Resize(100, 30);
  ASSERT_TRUE(tmux->WaitForText("L01"));
  EXPECT_EQ("L01", tmux->Row(0));
  EXPECT_EQ("? " + std::string(45, 'a'), tmux->Row(15));
  EXPECT_EQ(47, tmux->CursorColumn());
  EXPECT_EQ(15, tmux->CursorRow());
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
  EXPECT_EQ("line:" + std::string(45, 'a'), Records().at(0));
}

TEST_F(TerminalConsole, ScrollingMovesOnlyTheGridRowsOfATallerTerminal) {
  auto tmux = Start({"lines:30", "write:漢字の行\\r\\n", "read:? "}, 80, 30);
  ASSERT_TRUE(tmux->WaitForText("漢字の行"));
  ASSERT_TRUE(tmux->WaitFor([](const auto& rows) { return rows.size() > 23 && rows[23] == "?"; }));
  // 30 lines, the Japanese row and the prompt make 32 rows on a 24-row grid, so 8 have scrolled
  // off and L09 is on top. The terminal's rows 24 to 29 lie outside the grid and must stay empty.
  EXPECT_EQ("L09", tmux->Row(0));
  EXPECT_EQ("L30", tmux->Row(21));
  EXPECT_EQ("漢字の行", tmux->Row(22));
  for (int row = 24; row < 30; ++row) EXPECT_EQ("", tmux->Row(row)) << row;
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
}

TEST_F(TerminalConsole, F12CopiesTheScreenTextToTheClipboard) {
  auto tmux = Start({"write:コピー\\r\\n\\r\\n第二行", "read:? "});
  ASSERT_TRUE(tmux->WaitForText("第二行?"));
  tmux->Keys({"F12"});
  // The empty row between the two texts is left out of the copy, and so is the space after the
  // question mark.
  std::string expected = "コピー\r\n第二行?\r\n";
  // The copy reaches tmux some time after the key, so the buffer is polled for up to 5 seconds;
  // the check after the loop then shows what was there.
  long end = testing_support::NowMilliseconds() + 5000;
  while (tmux->PasteBuffer() != expected && testing_support::NowMilliseconds() < end) SleepMilliseconds(20);
  EXPECT_EQ(expected, tmux->PasteBuffer());
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
  EXPECT_EQ("line:", Records().at(0));  // F12 typed nothing
}

TEST_F(TerminalConsole, KeyWaitIgnoresFunctionKeysAndEndsOnDoubleClick) {
  auto tmux = Start({"key:押してください", "key:もう一度"});
  ASSERT_TRUE(tmux->WaitForText("押してください"));
  EXPECT_EQ("1", tmux->Format("#{mouse_sgr_flag}"));
  tmux->Keys({"F1", "F5"});
  // Nothing can be waited for when no record is expected, so the keys get a fixed time to do harm.
  SleepMilliseconds(300);
  EXPECT_TRUE(Records().empty());
  // Two presses of the left button in the SGR mouse encoding.
  tmux->Bytes({"1b", "5b", "3c", "30", "3b", "35", "3b", "35", "4d", "1b", "5b", "3c", "30", "3b", "35", "3b", "35",
               "6d", "1b", "5b", "3c", "30", "3b", "35", "3b", "35", "4d"});
  ASSERT_TRUE(WaitForLine(Record(), "key"));
  ASSERT_TRUE(tmux->WaitForText("もう一度"));
  tmux->Keys({"Right"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
  EXPECT_EQ((std::vector<std::string>{"key", "key", "end"}), Records());
}

TEST_F(TerminalConsole, KeysTypedDuringAComputationGoToTheNextInput) {
  auto tmux = Start({"pump:1500", "read:A? ", "read:B? "});
  // The pump prints nothing to wait for. 200 ms lets the probe start and is well inside the 1500
  // ms of computing.
  SleepMilliseconds(200);
  tmux->Type("first");
  tmux->Keys({"Enter"});
  tmux->Type("second");  // typed ahead after the first Enter: discarded
  tmux->Keys({"Enter"});
  // "third" may be typed only once the second prompt shows; sent earlier it could be discarded
  // like "second".
  ASSERT_TRUE(tmux->WaitForText("B?"));
  EXPECT_EQ("A? first", tmux->Row(0));
  tmux->Type("third");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(Record(), "end"));
  EXPECT_EQ((std::vector<std::string>{"pump done", "line:first", "line:third", "end"}), Records());
}

TEST_F(TerminalConsole, CtrlCDuringAComputationIsSeenAtThePump) {
  auto tmux = Start({"pump:10000"});
  SleepMilliseconds(200);
  tmux->Keys({"C-c"});
  // The wait is shorter than the 10-second pump, so "end" in time means the pump was cut short.
  ASSERT_TRUE(WaitForLine(Record(), "end", 5000));
  EXPECT_EQ((std::vector<std::string>{"pump break", "end"}), Records());
}

}  // namespace
}  // namespace dovrelt

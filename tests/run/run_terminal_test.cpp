// The ways out of a run in a real terminal: the break and error reports as
// the 80 x 24 console shows them, the window closed at a prompt and during a
// computation, and the processor-exception box.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/user_store.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;
using testing_support::TmuxSession;
using testing_support::WaitForLine;

const std::string kProbe = std::string(DOVRELT_BINARY_DIR) + "/run_probe";
const std::string kPressAnyKey = "任意のキーを押してください";

class RunTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(kProbe)) GTEST_SKIP() << "run_probe not built";
  }

  // The probe in an 80 x 24 pane. The shell around it ignores the hang-up
  // of a killed pane, so that it can still note the probe's exit status.
  std::unique_ptr<TmuxSession> Start(const std::string& scenario, const std::string& redirection = "") {
    std::string command = "trap '' HUP; DOVRELT_ERROR_RECORD=" + ShellQuote({record_}) +
                          " DOVRELT_MACHINE_ENVIRONMENT=/nonexistent DOVRELT_USER_ENVIRONMENT=/nonexistent " +
                          ShellQuote({kProbe, scenario, file_}) + redirection + "; echo $? > " + ShellQuote({status_});
    auto tmux = std::make_unique<TmuxSession>(command);
    EXPECT_TRUE(tmux->Started());
    return tmux;
  }

  std::string File() const { return ReadFileBytes(file_); }

  ScratchFolder folder_;
  std::string file_ = folder_ / "out.txt";
  std::string record_ = folder_ / "error-record";
  std::string status_ = folder_ / "status";
};

TEST_F(RunTerminalTest, CtrlCDuringInput) {
  auto tmux = Start("input");
  ASSERT_TRUE(tmux->WaitForText("?"));
  tmux->Type("abc");
  tmux->Keys({"C-c"});
  ASSERT_TRUE(tmux->WaitForText(kPressAnyKey));
  EXPECT_EQ("? abc", tmux->Row(0));
  EXPECT_EQ("中断しました Dovrelt.cpp[20行]", tmux->Row(1));  // its closing blank is not visible
  EXPECT_EQ(kPressAnyKey, tmux->Row(2));
  EXPECT_EQ(26, tmux->CursorColumn());
  EXPECT_EQ(2, tmux->CursorRow());
  tmux->Keys({"x"});
  ASSERT_TRUE(WaitForLine(status_, "0"));
  EXPECT_EQ("A\r\n\x1A", File());
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(RunTerminalTest, CtrlCDuringALongComputation) {
  auto tmux = Start("loop");
  ASSERT_TRUE(tmux->WaitForText("computing"));
  tmux->Keys({"C-c"});
  ASSERT_TRUE(tmux->WaitForText(kPressAnyKey));
  // "computing" and its line end, then the report's own line break.
  EXPECT_EQ("computing", tmux->Row(0));
  EXPECT_EQ("", tmux->Row(1));
  const std::string report = tmux->Row(2);
  EXPECT_EQ(0u, report.find("中断しました Dovrelt.cpp[")) << report;
  bool loopLine = false;
  for (const char* line : {"45", "50", "51", "52"}) loopLine |= report == "中断しました Dovrelt.cpp[" + std::string(line) + "行]";
  EXPECT_TRUE(loopLine) << report;
  EXPECT_EQ(kPressAnyKey, tmux->Row(3));
  tmux->Keys({"Enter"});
  ASSERT_TRUE(WaitForLine(status_, "0"));
  EXPECT_EQ("A\r\n\x1A", File());
}

TEST_F(RunTerminalTest, ErrorReportRows) {
  auto tmux = Start("error");
  ASSERT_TRUE(tmux->WaitForText(kPressAnyKey));
  EXPECT_EQ("", tmux->Row(0));
  EXPECT_EQ("Dovrelt.cpp [284行]:エラー[63]", tmux->Row(1));
  EXPECT_EQ(kPressAnyKey, tmux->Row(2));
  EXPECT_EQ(26, tmux->CursorColumn());
  tmux->Keys({"Space"});
  ASSERT_TRUE(WaitForLine(status_, "1"));
  EXPECT_EQ("A\r\n\x1A", File());
  EXPECT_TRUE(std::filesystem::exists(record_));
}

TEST_F(RunTerminalTest, WindowClosedEndsQuietlyWithFilesClosed) {
  for (const char* scenario : {"input", "loop"}) {
    SCOPED_TRACE(scenario);
    std::filesystem::remove(file_);
    std::filesystem::remove(status_);
    auto tmux = Start(scenario);
    ASSERT_TRUE(tmux->WaitForText(std::string(scenario) == "input" ? "?" : "computing"));
    tmux->KillPane();
    ASSERT_TRUE(WaitForLine(status_, "0"));
    EXPECT_EQ("A\r\n\x1A", File());
    EXPECT_FALSE(std::filesystem::exists(record_));
  }
}

TEST_F(RunTerminalTest, EndRunClosesTheWindowAtOnce) {
  auto tmux = Start("return");
  ASSERT_TRUE(WaitForLine(status_, "0"));
  EXPECT_EQ("A\r\n\x1A", File());
  EXPECT_EQ("0", tmux->FormatOnceItIs("#{alternate_on}", "0"));
}

TEST_F(RunTerminalTest, ProcessorExceptionBoxThenTheSignal) {
  const std::string errors = folder_ / "errors";
  auto tmux = Start("crash", " 2>" + ShellQuote({errors}));
  ASSERT_TRUE(tmux->WaitForText("[OK]"));
  EXPECT_TRUE(tmux->WaitForText("(X) run_probe"));
  EXPECT_TRUE(tmux->WaitForText("続行不可能なエラーが発生しました Dovrelt.cpp [70行]"));
  tmux->Keys({"x"});
  ASSERT_TRUE(WaitForLine(status_, std::to_string(128 + SIGSEGV)));
  // The terminal is given back (which takes the box away with the console's
  // screen), and the message is repeated on standard error after that.
  EXPECT_EQ("0", tmux->FormatOnceItIs("#{alternate_on}", "0"));
  EXPECT_EQ("続行不可能なエラーが発生しました Dovrelt.cpp [70行]\r\n", ReadFileBytes(errors));
  EXPECT_EQ("A\r\n", File());
  uint64_t line = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "XLINE", &line));
  EXPECT_EQ(70u, line);
}

TEST_F(RunTerminalTest, AnAbortStillGivesTheTerminalBack) {
  const std::string mode = folder_ / "mode";
  auto tmux = Start("abort", "; s=$?; stty -a > " + ShellQuote({mode}) + "; (exit $s)");
  ASSERT_TRUE(WaitForLine(status_, std::to_string(128 + SIGABRT)));
  EXPECT_EQ("0", tmux->FormatOnceItIs("#{alternate_on}", "0"));
  const std::string settings = ReadFileBytes(mode);
  EXPECT_NE(std::string::npos, settings.find(" icanon")) << settings;
  EXPECT_NE(std::string::npos, settings.find(" echo ")) << settings;
  EXPECT_EQ("A\r\n", File());  // as after a processor exception, the files are not closed
}

// Bytes that are no character of the terminal's encoding, at the prompt of
// an input statement: the answer is refused the way a wrong one is, and the
// bytes that came with them are not typed (the 0x5C after the 0x95 of 表 in
// Shift-JIS would be a "\\"). The terminal's encoding is the locale's: a
// Shift-JIS terminal's 表 is taken as it is (the pane shows its bytes as
// they are; the file holds what was taken).
TEST_F(RunTerminalTest, AnAnswerThatIsNoTextOfTheTerminalIsAskedForAgain) {
  const std::string retry = "もう一度入力してください";
  {
    SCOPED_TRACE("UTF-8 terminal");
    auto tmux = Start("ask", " 2>" + ShellQuote({folder_ / "errors"}));
    ASSERT_TRUE(tmux->WaitForText("?"));
    tmux->Bytes({"95", "5c"});
    ASSERT_TRUE(tmux->WaitForText(retry));
    EXPECT_EQ("?", tmux->Row(0));
    EXPECT_EQ(retry, tmux->Row(1));
    EXPECT_EQ("?", tmux->Row(2));
    EXPECT_NE(std::string::npos, ReadFileBytes(folder_ / "errors").find("byte 0x95 is not UTF-8"));
    tmux->Type("ok");
    tmux->Keys({"Enter"});
    ASSERT_TRUE(WaitForLine(status_, "0"));
    EXPECT_EQ("A\r\nok\r\n\x1A", File());
  }
  std::filesystem::remove(file_);
  std::filesystem::remove(status_);
  {
    SCOPED_TRACE("Shift-JIS terminal");
    std::string command = "trap '' HUP; LC_ALL=ja_JP.SJIS DOVRELT_ERROR_RECORD=" + ShellQuote({record_}) +
                          " DOVRELT_MACHINE_ENVIRONMENT=/nonexistent DOVRELT_USER_ENVIRONMENT=/nonexistent " +
                          ShellQuote({kProbe, "ask", file_}) + " 2>/dev/null; echo $? > " + ShellQuote({status_});
    TmuxSession tmux(command);
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitForText("?"));
    tmux.Bytes({"80"});  // no Shift-JIS character starts with it
    // Asked again: the prompt on the row after the refusal's.
    ASSERT_TRUE(tmux.WaitFor([](const std::vector<std::string>& rows) { return rows.size() > 2 && rows[2] == "?"; }));
    tmux.Bytes({"95", "5c"});
    tmux.Keys({"Enter"});
    ASSERT_TRUE(WaitForLine(status_, "0"));
    EXPECT_EQ("A\r\n\x95\x5c\r\n\x1A", File());
  }
}

}  // namespace
}  // namespace dovrelt

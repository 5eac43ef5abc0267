// Buffered output seen from outside the run: the statement hook writes bytes
// that have waited a second, and every way a run stops or asks leaves the
// file as the unbuffered run would (the probe through the real start-up,
// with DOVRELT_OUTPUT_BUFFER set).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/run_control.hpp"
#include "io/channel_table.hpp"
#include "io/output_buffering.hpp"
#include "io/print_items.hpp"
#include "support/child_process.hpp"
#include "support/fresh_state.hpp"
#include "support/probe_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

using testing_support::BuiltFile;
using testing_support::ChildProcess;
using testing_support::FreshState;
using testing_support::ProbeProcess;
using testing_support::ProbeResult;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

// ---- the statement hook ------------------------------------------------------------

std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point TestClock() { return g_now; }

// A computation of statements that prints once and then only runs its
// hooks, on a clock the test moves: the bytes reach the file at the first
// hook a second after they were buffered.
using BufferedOutputHook = FreshState;
TEST_F(BufferedOutputHook, BytesThatWaitedASecondReachTheFileAtAHook) {
  ScratchFolder scratch;
  const std::string path = scratch / "slow.txt";
  SetOutputClock(&TestClock);
  SetOutputBufferSize(1 << 10);
  OpenChannel(path, OpenMode::NewOutput, ShareRead, 1, std::nullopt);
  SelectFileOutput(1);
  EmitStringItem("row", ItemSeparator::EndOfStatement);
  // Enough hooks for one pump, whatever the counter stands at.
  const auto pumped = [] {
    for (uint32_t i = 0; i <= run_state::pollInterval; ++i) StatementHook();
  };
  for (int i = 0; i < 10; ++i) {
    g_now += std::chrono::milliseconds(99);
    pumped();
  }
  EXPECT_EQ("", ReadFileBytes(path));  // held, not written at every pump
  g_now += std::chrono::milliseconds(9);
  pumped();
  EXPECT_EQ("", ReadFileBytes(path));
  g_now += std::chrono::milliseconds(1);
  pumped();
  EXPECT_EQ("row\r\n", ReadFileBytes(path));

  // Output that never pauses: the second counts from the oldest waiting
  // byte, not from the newest, so rows printed every 100 ms still reach the
  // file a second after the first of them was buffered.
  std::string rows = "row\r\n";
  for (int i = 0; i < 10; ++i) {
    SelectFileOutput(1);
    EmitStringItem("row", ItemSeparator::EndOfStatement);
    rows += "row\r\n";
    pumped();
    g_now += std::chrono::milliseconds(100);
  }
  EXPECT_EQ("row\r\n", ReadFileBytes(path));  // 900 ms after the oldest: held
  SelectFileOutput(1);
  EmitStringItem("row", ItemSeparator::EndOfStatement);
  rows += "row\r\n";
  pumped();
  EXPECT_EQ(rows, ReadFileBytes(path));
}

// ---- every way out of a run ----------------------------------------------------------

// What the console shows (UTF-8): 任意のキーを押してください
const std::string kPressAnyKey =
    "\r\n\xE4\xBB\xBB\xE6\x84\x8F\xE3\x81\xAE\xE3\x82\xAD\xE3\x83\xBC\xE3\x82\x92\xE6\x8A\xBC\xE3\x81\x97\xE3\x81\xA6"
    "\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84";
const std::string kError = "\xE8\xA1\x8C]:\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC[";  // 行]:エラー[

class BufferedRunEndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BuiltFile("run_probe"))) GTEST_SKIP() << "run_probe not built";
  }
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"DOVRELT_ERROR_RECORD", folder_ / "error-record"},
            {"DOVRELT_MACHINE_ENVIRONMENT", folder_ / "no-machine-settings"},
            {"DOVRELT_USER_ENVIRONMENT", folder_ / "environment"},
            {"DOVRELT_OUTPUT_BUFFER", "1M"},
            {"TERM", "dumb"}};
  }
  std::vector<std::string> Args(const std::string& scenario, std::vector<std::string> more = {}) const {
    std::vector<std::string> args{BuiltFile("run_probe"), scenario, file_};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string File() const { return ReadFileBytes(file_); }

  ScratchFolder folder_;
  std::string file_ = folder_ / "out.txt";
};

// The probe writes "A" at once, then ends its way; the file afterwards is
// the unbuffered run's (a fatal signal leaves no mark: the files are not
// closed).
TEST_F(BufferedRunEndingTest, EveryWayOutLeavesTheBytesOfTheUnbufferedRun) {
  struct Case {
    const char* scenario;
    std::vector<std::string> more;
    std::string input;
    int exitStatus;  // -1: ended by `signal`
    int signal;
    std::string file;
  } const cases[] = {
      {"end", {"3"}, "", 3, 0, "A\r\n\x1A"},
      {"return", {}, "", 0, 0, "A\r\n\x1A"},
      {"input", {}, "typed\n", 0, 0, "A\r\ntyped\r\n\x1A"},
      {"ask", {}, "typed\n", 0, 0, "A\r\ntyped\r\n\x1A"},
      {"ask", {}, "", 3, 0, "A\r\n\x1A"},  // the input ended at the prompt
      {"error", {}, "x\n", 1, 0, "A\r\n\x1A"},
      {"oserror", {}, "x\n", 1, 0, "A\r\n\x1A"},
      {"crash", {}, "", -1, SIGSEGV, "A\r\n"},
      {"abort", {}, "", -1, SIGABRT, "A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " '" + c.input + "'");
    std::filesystem::remove(file_);
    const ProbeResult r = testing_support::RunProbe(Args(c.scenario, c.more), Environment(), c.input);
    if (c.exitStatus >= 0) {
      EXPECT_EQ(c.exitStatus, r.ExitStatus()) << r.err;
    } else {
      EXPECT_EQ(c.signal, r.Signal()) << r.err;
    }
    EXPECT_EQ(c.file, File());
  }
}

// The run ends (the end statement, the main routine returning) with bytes
// still held for a full disk: the disk-full error is reported, as it is
// without the buffer at the statement that wrote them.
TEST_F(BufferedRunEndingTest, AFullDiskFoundAtTheEndOfTheRunIsReported) {
  struct Case {
    const char* scenario;
    const char* setting;
    const char* line;
  } const cases[] = {
      {"endfull", "0", "61"},
      {"endfull", "1M", "62"},
      {"returnfull", "0", "61"},
      {"returnfull", "1M", "61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + c.setting);
    std::filesystem::remove(file_);
    auto environment = Environment();
    environment.emplace_back("DOVRELT_OUTPUT_BUFFER", c.setting);  // the later value counts
    const ProbeResult r = testing_support::RunProbe(Args(c.scenario), environment, "x\n");
    EXPECT_EQ(1, r.ExitStatus()) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Dovrelt.cpp [" + std::string(c.line) + kError + "67]")) << r.out;
    EXPECT_EQ("A\r\n\x1A", File());
  }
}

TEST_F(BufferedRunEndingTest, ABreakOrAClosedWindowDuringAComputation) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(file_);
    ProbeProcess child(Args("loop"), Environment(), "x\n");
    ASSERT_TRUE(child.WaitForOutput("computing\r\n"));
    child.Signal(signal);
    const ProbeResult r = child.Finish();
    EXPECT_EQ(0, r.ExitStatus()) << r.err;
    EXPECT_EQ("A\r\n\x1A", File());
  }
}

// The probe's "input" scenario reads its line from the console port itself,
// no input statement: that wait is no point where bytes are written, so the
// file shows whether the setting took effect.
TEST_F(BufferedRunEndingTest, StartUpTakesTheSettingFromTheEnvironment) {
  struct Case {
    std::optional<std::string> setting;
    std::string fileDuringTheWait;
  } const cases[] = {{std::nullopt, "A\r\n"}, {"", "A\r\n"}, {"0", "A\r\n"}, {"1M", ""}, {"64k", ""}, {"7", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    std::filesystem::remove(file_);
    for (const auto& [name, value] : Environment()) ::setenv(name.c_str(), value.c_str(), 1);
    testing_support::ScopedEnvironment setting("DOVRELT_OUTPUT_BUFFER", c.setting);
    ChildProcess child(Args("input"));
    ASSERT_TRUE(child.Started());
    ASSERT_NE(std::string::npos, child.ReadOutputUntil("? ", 10000).find("? "));
    EXPECT_EQ(c.fileDuringTheWait, File());
    child.WriteInput("typed\n");
    EXPECT_EQ(0, child.Finish(10000));
    EXPECT_EQ("A\r\ntyped\r\n\x1A", File());
  }
  for (const auto& [name, value] : Environment()) ::unsetenv(name.c_str());
}

// While the program waits for the user (a prompt, the key after an error or
// a break report) the file already holds every byte written before.
TEST_F(BufferedRunEndingTest, TheFileIsCompleteWhileTheRunWaits) {
  struct Case {
    const char* scenario;
    bool breakKey;  // Ctrl+C once the computation shows
    std::string waitsAfter;
    std::string answer;
    std::string fileAtTheEnd;
    int exitStatus;
  } const cases[] = {
      {"ask", false, "? ", "typed\n", "A\r\ntyped\r\n\x1A", 0},
      {"error", false, kPressAnyKey, "x\n", "A\r\n\x1A", 1},
      {"loop", true, kPressAnyKey, "x\n", "A\r\n\x1A", 0},
  };
  for (const auto& [name, value] : Environment()) ::setenv(name.c_str(), value.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    std::filesystem::remove(file_);
    ChildProcess child(Args(c.scenario));
    ASSERT_TRUE(child.Started());
    if (c.breakKey) {
      ASSERT_NE(std::string::npos, child.ReadOutputUntil("computing\r\n", 10000).find("computing\r\n"));
      ::kill(child.Pid(), SIGINT);
    }
    ASSERT_NE(std::string::npos, child.ReadOutputUntil(c.waitsAfter, 10000).find(c.waitsAfter)) << child.output;
    int status = 0;
    ASSERT_EQ(0, ::waitpid(child.Pid(), &status, WNOHANG));  // still waiting
    EXPECT_EQ("A\r\n", File());
    child.WriteInput(c.answer);
    EXPECT_EQ(c.exitStatus, child.Finish(10000));
    EXPECT_EQ(c.fileAtTheEnd, File());
  }
  for (const auto& [name, value] : Environment()) ::unsetenv(name.c_str());
}

// A stop (SIGTSTP) may last for long: the bytes the run has produced are in
// the file before the process stops. The probe's own line read is no point
// where bytes are written and no hook runs while it waits, so only the stop
// can have written them. Continued, the run goes on to its end. On a plain
// stream and in a terminal (a tmux pane), where the terminal is given back
// while stopped.
TEST_F(BufferedRunEndingTest, AStopWritesTheBufferFirst) {
  const std::string pidFile = folder_ / "pid";
  auto fileOnceStopped = [&] {
    const long end = testing_support::NowMilliseconds() + 3000;
    while (File().empty() && testing_support::NowMilliseconds() < end) testing_support::SleepMilliseconds(10);
    return File();
  };
  {
    SCOPED_TRACE("plain stream");
    for (const auto& [name, value] : Environment()) ::setenv(name.c_str(), value.c_str(), 1);
    ChildProcess child(Args("input"));
    ASSERT_TRUE(child.Started());
    ASSERT_NE(std::string::npos, child.ReadOutputUntil("? ", 10000).find("? "));
    EXPECT_EQ("", File());
    ::kill(child.Pid(), SIGTSTP);
    EXPECT_EQ("A\r\n", fileOnceStopped());
    ::kill(child.Pid(), SIGCONT);
    child.WriteInput("typed\n");
    EXPECT_EQ(0, child.Finish(10000));
    EXPECT_EQ("A\r\ntyped\r\n\x1A", File());
    for (const auto& [name, value] : Environment()) ::unsetenv(name.c_str());
  }
  if (!testing_support::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  {
    SCOPED_TRACE("terminal");
    std::filesystem::remove(file_);
    std::string command = "env";
    for (const auto& [name, value] : Environment())
      if (name != "TERM") command += " " + testing_support::ShellQuote({name + "=" + value});
    for (const std::string& a : Args("input")) command += " " + testing_support::ShellQuote({a});
    testing_support::TmuxSession tmux("echo $$ > " + testing_support::ShellQuote({pidFile}) + "; exec " + command);
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitForText("?"));
    EXPECT_EQ("", File());
    const int pid = std::atoi(ReadFileBytes(pidFile).c_str());
    ASSERT_LT(0, pid);
    ::kill(pid, SIGTSTP);
    EXPECT_EQ("A\r\n", fileOnceStopped());
    ::kill(pid, SIGCONT);
    tmux.Type("typed");
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitForExit());
    EXPECT_EQ("A\r\ntyped\r\n\x1A", File());
  }
}

}  // namespace
}  // namespace dovrelt

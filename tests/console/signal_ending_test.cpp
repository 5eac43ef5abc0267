// Every signal whose default action would end the process, sent to the run
// probe at a prompt and during a computation, in a terminal (a tmux pane)
// and on a plain stream:
//   - the requests to end (SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2,
//     SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU) close the window: a quiet end
//     with status 0 and the file closed with its 0x1A;
//   - SIGPIPE and SIGXFSZ are ignored: the run goes on;
//   - SIGSYS and SIGTRAP take the processor-exception path: the fatal report,
//     then the end by the signal, the file not closed.
// In the terminal, the mode and the main screen are back afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;
using testing_support::SleepMilliseconds;
using testing_support::TmuxSession;
using testing_support::WaitForLine;

const std::string kProbe = std::string(DOVRELT_BINARY_DIR) + "/run_probe";
const std::string kFatal = "続行不可能なエラーが発生しました";

enum class Effect { WindowClosed, Ignored, Fatal };

struct SignalCase {
  int signal;
  const char* name;
  Effect effect;
};

const SignalCase kSignals[] = {
    {SIGHUP, "SIGHUP", Effect::WindowClosed},       {SIGTERM, "SIGTERM", Effect::WindowClosed},
    {SIGQUIT, "SIGQUIT", Effect::WindowClosed},     {SIGUSR1, "SIGUSR1", Effect::WindowClosed},
    {SIGUSR2, "SIGUSR2", Effect::WindowClosed},     {SIGALRM, "SIGALRM", Effect::WindowClosed},
    {SIGVTALRM, "SIGVTALRM", Effect::WindowClosed}, {SIGPROF, "SIGPROF", Effect::WindowClosed},
    {SIGXCPU, "SIGXCPU", Effect::WindowClosed},     {SIGPIPE, "SIGPIPE", Effect::Ignored},
    {SIGXFSZ, "SIGXFSZ", Effect::Ignored},          {SIGSYS, "SIGSYS", Effect::Fatal},
    {SIGTRAP, "SIGTRAP", Effect::Fatal},
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalEndingTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProbe)) GTEST_SKIP() << "run_probe not built";
    std::signal(SIGPIPE, SIG_IGN);  // an answer for a probe that has ended
  }

  // The probe under sh, its process number noted; standard error to a file.
  // On the plain stream it has no controlling terminal (setsid does not fork
  // here: sh leads no process group), so that its boxes go to standard error.
  std::string ProbeCommand(const char* scenario, bool plain) const {
    return "echo $$ > " + ShellQuote({pid_}) + "; exec " + (plain ? "setsid " : "") + "env " +
           ShellQuote({"DOVRELT_ERROR_RECORD=" + record_, "DOVRELT_MACHINE_ENVIRONMENT=/nonexistent",
                       "DOVRELT_USER_ENVIRONMENT=/nonexistent", kProbe, scenario, file_}) +
           " 2>" + ShellQuote({errors_});
  }

  void SendSignal() const {
    std::string pid = ReadFileBytes(pid_);
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(0, ::kill(std::atoi(pid.c_str()), GetParam().signal));
  }

  void Reset() {
    for (const std::string& f : {file_, record_, errors_, status_, pid_, before_, after_})
      std::filesystem::remove(f);
  }

  ScratchFolder folder_;
  std::string file_ = folder_ / "out.txt";
  std::string record_ = folder_ / "error-record";
  std::string errors_ = folder_ / "errors";
  std::string status_ = folder_ / "status";
  std::string pid_ = folder_ / "pid";
  std::string before_ = folder_ / "mode-before";
  std::string after_ = folder_ / "mode-after";
};

TEST_P(SignalEndingTest, OnAPlainStream) {
  const SignalCase& c = GetParam();
  for (const char* scenario : {"input", "loop"}) {
    SCOPED_TRACE(scenario);
    Reset();
    const bool prompt = std::string(scenario) == "input";
    ChildProcess child({"sh", "-c", ProbeCommand(scenario, false)});
    ASSERT_TRUE(child.Started());
    const std::string shown = prompt ? "? " : "computing\r\n";
    ASSERT_NE(std::string::npos, child.ReadOutputUntil(shown, 10000).find(shown));
    SendSignal();
    if (c.effect == Effect::Ignored) {
      SleepMilliseconds(200);
      if (prompt) {
        child.WriteInput("ok\n");
      } else {
        ::kill(child.Pid(), SIGTERM);
      }
    }
    const int status = child.Finish(10000);
    switch (c.effect) {
      case Effect::WindowClosed:
        EXPECT_EQ(0, status);
        EXPECT_EQ(shown, child.output);  // no report
        EXPECT_EQ("A\r\n\x1A", ReadFileBytes(file_));
        EXPECT_FALSE(std::filesystem::exists(record_));
        break;
      case Effect::Ignored:
        EXPECT_EQ(0, status);
        EXPECT_EQ(prompt ? "A\r\nok\r\n\x1A" : "A\r\n\x1A", ReadFileBytes(file_));
        break;
      case Effect::Fatal:
        EXPECT_EQ(128 + c.signal, status);
        EXPECT_NE(std::string::npos, ReadFileBytes(errors_).find(kFatal)) << ReadFileBytes(errors_);
        EXPECT_EQ("A\r\n", ReadFileBytes(file_));
        break;
    }
  }
}

TEST_P(SignalEndingTest, InATerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const SignalCase& c = GetParam();
  for (const char* scenario : {"input", "loop"}) {
    SCOPED_TRACE(scenario);
    Reset();
    const bool prompt = std::string(scenario) == "input";
    // The shell around the probe notes the terminal's mode before and after
    // it, and its exit status.
    TmuxSession tmux("trap '' HUP; stty -g > " + ShellQuote({before_}) + "; sh -c " +
                     ShellQuote({ProbeCommand(scenario, false)}) + "; echo $? > " + ShellQuote({status_}) + "; stty -g > " +
                     ShellQuote({after_}));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitForText(prompt ? "?" : "computing"));
    SendSignal();
    int expected = 0;
    switch (c.effect) {
      case Effect::WindowClosed: break;
      case Effect::Ignored:
        SleepMilliseconds(200);
        if (prompt) {
          tmux.Type("ok");
          tmux.Keys({"Enter"});
        } else {
          ::kill(std::atoi(ReadFileBytes(pid_).c_str()), SIGTERM);
        }
        break;
      case Effect::Fatal:
        // The box of the processor exception waits for a key.
        ASSERT_TRUE(tmux.WaitForText(kFatal));
        tmux.Keys({"x"});
        expected = 128 + c.signal;
        break;
    }
    ASSERT_TRUE(WaitForLine(status_, std::to_string(expected)));
    ASSERT_TRUE(WaitForLine(after_, ReadFileBytes(before_).substr(0, ReadFileBytes(before_).find('\n'))));
    EXPECT_EQ("0", tmux.FormatOnceItIs("#{alternate_on}", "0"));
    std::string file = "A\r\n";
    if (prompt && c.effect == Effect::Ignored) file += "ok\r\n";
    if (c.effect != Effect::Fatal) file += '\x1A';
    EXPECT_EQ(file, ReadFileBytes(file_));
    if (c.effect != Effect::Fatal) {
      EXPECT_FALSE(std::filesystem::exists(record_));
    }
  }
}

// On a plain stream Ctrl+Z's signal keeps its own action: the run stops, and
// after SIGCONT it goes on reading its input.
TEST(PlainStreamSuspend, TheRunStopsAndGoesOnAfterContinue) {
  if (!std::filesystem::exists(kProbe)) GTEST_SKIP() << "run_probe not built";
  std::signal(SIGPIPE, SIG_IGN);
  ScratchFolder folder;
  const std::string file = folder / "out.txt";
  ChildProcess child({"env", "DOVRELT_ERROR_RECORD=" + folder / "error-record",
                      "DOVRELT_MACHINE_ENVIRONMENT=/nonexistent", "DOVRELT_USER_ENVIRONMENT=/nonexistent", kProbe,
                      "input", file},
                     true);
  ASSERT_TRUE(child.Started());
  ASSERT_NE(std::string::npos, child.ReadOutputUntil("? ", 10000).find("? "));
  ASSERT_EQ(0, ::kill(child.Pid(), SIGTSTP));
  bool stopped = false;
  for (int i = 0; i < 500 && !stopped; ++i) {
    int status = 0;
    stopped = ::waitpid(child.Pid(), &status, WNOHANG | WUNTRACED) == child.Pid() && WIFSTOPPED(status);
    if (!stopped) SleepMilliseconds(10);
  }
  EXPECT_TRUE(stopped);
  ASSERT_EQ(0, ::kill(child.Pid(), SIGCONT));
  child.WriteInput("ok\n");
  EXPECT_EQ(0, child.Finish(10000));
  EXPECT_EQ("A\r\nok\r\n\x1A", ReadFileBytes(file));
}

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalEndingTest, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dovrelt

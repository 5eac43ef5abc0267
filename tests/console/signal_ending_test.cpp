// Every signal number of the system, sent to the run probe at a prompt and
// during a computation, in a terminal (a tmux pane) and on a plain stream.
// What each should do is this test's own account of Linux's default actions:
//   - every signal whose default ends the process and that is no processor
//     exception, no failed check, no write limit and no break (SIGHUP,
//     SIGTERM, SIGSTKFLT, SIGPWR, SIGIO, the real-time signals, ...) closes
//     the window: a quiet end with status 0 and the file closed with 0x1A;
//   - SIGINT is the break: its report, then a key ends the run (status 0);
//   - SIGPIPE and SIGXFSZ are ignored, and so are the signals whose default
//     is to ignore or continue: the run goes on;
//   - the processor exceptions take the fatal path: the report, then the
//     end by the signal, the file not closed; SIGABRT the same without the
//     report;
//   - SIGKILL and SIGSTOP cannot be caught and the stop signals stop (Ctrl+Z
//     has its own test); the numbers the C library keeps for itself (it
//     refuses any action for them) are nobody's to send.
// In the terminal, the mode and the main screen are back afterwards.
// Then pairs of requests to end sent back to back, a few hundred runs: the
// second must never end the process by its default action.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <time.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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
const std::string kBreak = "中断しました";

enum class Effect { WindowClosed, Ignored, Break, Fatal, Abort };

struct SignalCase {
  int signal;
  std::string name;
  Effect effect;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// Linux's default actions, as signal(7) lists them.
bool Catchable(int signal) {
  switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return false;
    default: break;
  }
  struct sigaction current;
  return ::sigaction(signal, nullptr, &current) == 0;  // the C library's own numbers fail
}

Effect EffectOf(int signal) {
  switch (signal) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGPIPE:
    case SIGXFSZ: return Effect::Ignored;
    case SIGINT: return Effect::Break;
    case SIGILL:
    case SIGTRAP:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS: return Effect::Fatal;
    case SIGABRT: return Effect::Abort;
    default: return Effect::WindowClosed;
  }
}

std::vector<SignalCase> EverySignal() {
  std::vector<SignalCase> cases;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (!Catchable(signal)) continue;
    std::string name = "S" + std::to_string(signal);
    if (const char* abbreviation = sigabbrev_np(signal)) name += std::string("_") + abbreviation;
    cases.push_back({signal, name, EffectOf(signal)});
  }
  return cases;
}

// The probe under sh, its process number noted; standard error to a file.
// On the plain stream it has no controlling terminal (setsid does not fork
// here: sh leads no process group), so that its boxes go to standard error.
class ProbeRun {
 public:
  std::string Command(const char* scenario, bool plain) const {
    return "echo $$ > " + ShellQuote({pid_}) + "; exec " + (plain ? "setsid " : "") + "env " +
           ShellQuote({"DOVRELT_ERROR_RECORD=" + record_, "DOVRELT_MACHINE_ENVIRONMENT=/nonexistent",
                       "DOVRELT_USER_ENVIRONMENT=/nonexistent", kProbe, scenario, file_}) +
           " 2>" + ShellQuote({errors_});
  }

  int Pid() const { return std::atoi(ReadFileBytes(pid_).c_str()); }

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

class SignalEndingTest : public ::testing::TestWithParam<SignalCase>, protected ProbeRun {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProbe)) GTEST_SKIP() << "run_probe not built";
    std::signal(SIGPIPE, SIG_IGN);  // an answer for a probe that has ended
  }

  std::string ProbeCommand(const char* scenario, bool plain) const { return Command(scenario, plain); }

  void SendSignal() const {
    ASSERT_LT(0, Pid());
    ASSERT_EQ(0, ::kill(Pid(), GetParam().signal));
  }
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
    } else if (c.effect == Effect::Break) {
      ASSERT_NE(std::string::npos, child.ReadOutputUntil(kBreak, 10000).find(kBreak));
      child.WriteInput("\n");  // the key that ends the report's wait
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
      case Effect::Break:
        EXPECT_EQ(0, status);
        EXPECT_EQ("A\r\n\x1A", ReadFileBytes(file_));
        break;
      case Effect::Fatal:
        EXPECT_EQ(128 + c.signal, status);
        EXPECT_NE(std::string::npos, ReadFileBytes(errors_).find(kFatal)) << ReadFileBytes(errors_);
        EXPECT_EQ("A\r\n", ReadFileBytes(file_));
        break;
      case Effect::Abort:
        EXPECT_EQ(128 + c.signal, status);
        EXPECT_EQ(std::string::npos, ReadFileBytes(errors_).find(kFatal)) << ReadFileBytes(errors_);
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
          ::kill(Pid(), SIGTERM);
        }
        break;
      case Effect::Break:
        ASSERT_TRUE(tmux.WaitForText(kBreak));
        tmux.Keys({"x"});
        break;
      case Effect::Fatal:
        // The box of the processor exception waits for a key.
        ASSERT_TRUE(tmux.WaitForText(kFatal));
        tmux.Keys({"x"});
        expected = 128 + c.signal;
        break;
      case Effect::Abort: expected = 128 + c.signal; break;
    }
    ASSERT_TRUE(WaitForLine(status_, std::to_string(expected)));
    ASSERT_TRUE(WaitForLine(after_, ReadFileBytes(before_).substr(0, ReadFileBytes(before_).find('\n'))));
    EXPECT_EQ("0", tmux.FormatOnceItIs("#{alternate_on}", "0"));
    const bool closed = c.effect != Effect::Fatal && c.effect != Effect::Abort;
    std::string file = "A\r\n";
    if (prompt && c.effect == Effect::Ignored) file += "ok\r\n";
    if (closed) file += '\x1A';
    EXPECT_EQ(file, ReadFileBytes(file_));
    if (closed) {
      EXPECT_FALSE(std::filesystem::exists(record_));
    }
  }
}

// On a plain stream Ctrl+Z stops the run (its bytes written first), and after
// SIGCONT it goes on reading its input.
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

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalEndingTest, ::testing::ValuesIn(EverySignal()),
                         [](const auto& info) { return info.param.name; });

// ---- two requests to end at once ----------------------------------------------------

// The two signals with nothing between them, or `gapMicroseconds` apart:
// the second arrives while the first is being handled, or while the run
// ends.
void SendPair(int pid, int first, int second, long gapMicroseconds) {
  ::kill(pid, first);
  if (gapMicroseconds > 0) {
    struct timespec gap = {0, gapMicroseconds * 1000L};
    nanosleep(&gap, nullptr);
  }
  ::kill(pid, second);
}

struct SignalPair {
  int first;
  int second;
};

std::vector<SignalPair> RequestPairs() {
  const int requests[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGRTMIN, SIGRTMAX};
  std::vector<SignalPair> pairs;
  for (int first : requests)
    for (int second : requests) pairs.push_back({first, second});
  return pairs;
}

class SignalPairTest : public ::testing::TestWithParam<SignalPair>, protected ProbeRun {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProbe)) GTEST_SKIP() << "run_probe not built";
    std::signal(SIGPIPE, SIG_IGN);
  }
};

// Six runs a pair, at a prompt and during a computation by turns, the second
// signal up to 0.3 ms after the first (the time the ending takes). Standard
// input is closed at once, so a break report's key wait ends too (the window
// gone); the exit status is 0 whatever came first, and the file is closed.
TEST_P(SignalPairTest, NeverEndsTheProcess) {
  const SignalPair pair = GetParam();
  const long gaps[] = {0, 50, 100, 150, 200, 300};
  for (int run = 0; run < 6; ++run) {
    const bool prompt = run % 2 == 0;
    SCOPED_TRACE(prompt ? "input" : "loop");
    Reset();
    ChildProcess child({"sh", "-c", Command(prompt ? "input" : "loop", true)});
    ASSERT_TRUE(child.Started());
    const std::string shown = prompt ? "? " : "computing\r\n";
    ASSERT_NE(std::string::npos, child.ReadOutputUntil(shown, 10000).find(shown));
    ASSERT_LT(0, Pid());
    SendPair(Pid(), pair.first, pair.second, gaps[run]);
    child.CloseInput();
    EXPECT_EQ(0, child.Finish(10000)) << "run " << run;
    EXPECT_EQ("A\r\n\x1A", ReadFileBytes(file_));
  }
}

INSTANTIATE_TEST_SUITE_P(RequestsToEnd, SignalPairTest, ::testing::ValuesIn(RequestPairs()), [](const auto& info) {
  return "S" + std::to_string(info.param.first) + "_S" + std::to_string(info.param.second);
});

}  // namespace
}  // namespace dovrelt

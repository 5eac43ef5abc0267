// The exit status of the built program, one row per way a run ends: the
// table of README.md and dovrelt(1). The program runs on the edge-window CD
// with its dialogue on standard input (the plain stream); a signal row sends
// its signal once the prompt named is shown, with standard input still open.
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/exit_status.hpp"
#include "support/child_process.hpp"
#include "support/edge_window_fixture.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::RunCommand;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;
using testing_support::kEdgeWindow;
using testing_support::kEdgeWindowCd;
using testing_support::kMakeSampleCd;
using testing_support::kProgram;

struct EndCase {
  const char* way;
  std::string input;            // standard input, closed after it unless a signal is sent
  int status;
  std::vector<std::string> arguments = {};
  std::optional<std::string> outputBuffer = std::nullopt;
  const char* signalAt = nullptr;  // the text shown when the signal is sent
  int signal = 0;
  const char* existing = nullptr;  // a file made in the run's folder first
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.way; }

const std::string kAnswers = "r:\n" + kEdgeWindow;

const EndCase kCases[] = {
    {"normal end", kAnswers + "out\n\n", exit_status::kFinished},
    {"window too large, the program's own end", "r:\n36.2505\n35.3335\n139.0009\n139.0003\nout\n\n",
     exit_status::kFinished},
    {"break at a prompt, then a key", "r:\n", exit_status::kFinished, {}, std::nullopt, "? ", SIGINT},
    {"window closed at a prompt", "r:\n", exit_status::kFinished, {}, std::nullopt, "? ", SIGTERM},
    {"window closed during the report's key wait", "q:\n" + kEdgeWindow + "out\n", exit_status::kErrorReported, {},
     std::nullopt, "\xE4\xBB\xBB\xE6\x84\x8F", SIGHUP},  // 任意
    {"error 72: a wrong drive", "q:\n" + kEdgeWindow + "out\n\n", exit_status::kErrorReported},
    {"error 64: the .MIF exists", kAnswers + "out\n\n", exit_status::kErrorReported, {}, std::nullopt, nullptr, 0,
     "out.MIF"},
    {"error 6: no data in the window", "r:\n35.1\n35.0\n139.9\n139.8\nout\n\n", exit_status::kErrorReported},
    {"error, then the input ends at the key wait", "q:\n" + kEdgeWindow + "out\n", exit_status::kErrorReported},
    {"input ends at a window prompt", "r:\n35.75\n", exit_status::kInputEnded},
    {"input ends at the last prompt", kAnswers + "out\n", exit_status::kInputEnded},
    {"refused limits asked again until the input ends", "r:\n35.7\n35.7\n35.7\n35.7\n", exit_status::kInputEnded},
    {"no input at all", "", exit_status::kInputEnded},
    {"--help", "", exit_status::kFinished, {"--help"}},
    {"an unknown argument", "", exit_status::kRefused, {"--bogus"}},
    {"an output buffer that is no size", kAnswers + "out\n\n", exit_status::kRefused, {}, "2G"},
};

class ExitStatusTest : public ::testing::TestWithParam<EndCase> {
 protected:
  // Answers for a program that refused to start find no reader.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  ScratchFolder scratch_;
  std::string cd_ = scratch_ / "cd";
  std::string work_ = scratch_ / "work";
};

TEST_P(ExitStatusTest, TellsHowTheRunEnded) {
  const EndCase& c = GetParam();
  std::vector<std::string> make = {kMakeSampleCd, cd_};
  if (c.input.find("36.2505") != std::string::npos) {
    make.insert(make.end(), {"--block", "533900", "12x1"});  // 2201 rows of cells: refused
  } else {
    make.insert(make.end(), kEdgeWindowCd.begin(), kEdgeWindowCd.end());
  }
  ASSERT_EQ(0, RunCommand(make).status);
  fs::create_directories(work_);
  if (c.existing) testing_support::WriteFileBytes(work_ + "/" + c.existing, "kept\r\n");

  ScopedEnvironment drives("DOVRELT_DRIVES", "r:" + cd_);
  ScopedEnvironment config("XDG_CONFIG_HOME", scratch_ / "config");
  ScopedEnvironment record("DOVRELT_ERROR_RECORD", std::nullopt);
  ScopedEnvironment buffer("DOVRELT_OUTPUT_BUFFER", c.outputBuffer);
  ScopedEnvironment term("TERM", "dumb");
  std::string command = "cd " + ShellQuote({work_}) + " && exec " + ShellQuote({kProgram});
  for (const std::string& argument : c.arguments) command += " " + ShellQuote({argument});
  ChildProcess child({"sh", "-c", command});
  ASSERT_TRUE(child.Started());
  child.WriteInput(c.input);
  if (c.signalAt) {
    ASSERT_NE(std::string::npos, child.ReadOutputUntil(c.signalAt, 10000).find(c.signalAt)) << child.output;
    ::kill(child.Pid(), c.signal);
    if (c.signal == SIGINT) {
      ASSERT_NE(std::string::npos, child.ReadOutputUntil("\xE4\xBB\xBB\xE6\x84\x8F", 10000).find("\xE4\xBB\xBB"));
      child.WriteInput("\n");  // the key the break report waits for
    }
  }
  child.CloseInput();
  EXPECT_EQ(c.status, child.Finish(30000)) << child.output;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitStatusTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.way))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

}  // namespace
}  // namespace dovrelt

// The conversion run with buffered output (DOVRELT_OUTPUT_BUFFER): the same
// files as without it, at the end and while an error report waits; a value
// that is no size is refused before the run starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/edge_window_fixture.hpp"
#include "support/child_process.hpp"
#include "support/probe_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"  // ShellQuote

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::RunProbe;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;

using testing_support::kEdgeWindow;
using testing_support::kEdgeWindowCd;
using testing_support::kGolden;
using testing_support::kMakeSampleCd;
using testing_support::kProgram;

const std::string kPressAnyKey = "任意のキーを押してください";

class BufferedRunTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(config_); }

  void MakeCd(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {kMakeSampleCd, cd_};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_EQ(0, testing_support::RunCommand(argv).status) << "make_sample_cd failed";
  }

  // A fresh folder to run in, and the program started there with the
  // buffer setting (none: unbuffered).
  std::unique_ptr<ChildProcess> Start(const std::string& folder, std::optional<std::string> buffer) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ScopedEnvironment drives("DOVRELT_DRIVES", "r:" + cd_);
    ScopedEnvironment config("XDG_CONFIG_HOME", config_);
    ScopedEnvironment record("DOVRELT_ERROR_RECORD", std::nullopt);
    ScopedEnvironment setting("DOVRELT_OUTPUT_BUFFER", buffer);
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "cd " + ShellQuote({folder}) + " && exec " + ShellQuote({kProgram})});
  }

  ScratchFolder scratch_;
  std::string cd_ = scratch_ / "cd";
  std::string config_ = scratch_ / "config";
};

// A buffer larger than both files, and one smaller than most items.
TEST_F(BufferedRunTest, TheGoldenPairInEveryBufferSize) {
  MakeCd(kEdgeWindowCd);
  for (const char* size : {"1M", "7"}) {
    SCOPED_TRACE(size);
    const std::string work = scratch_ / ("work" + std::string(size));
    auto child = Start(work, size);
    ASSERT_TRUE(child->Started());
    child->WriteInput("r:\n" + kEdgeWindow + "edge_window\n\n");
    child->CloseInput();
    EXPECT_EQ(0, child->Finish(30000));
    EXPECT_NE(std::string::npos, child->output.find("処理終了? \r\n")) << child->output;
    EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.MIF"), ReadFileBytes(work + "/edge_window.MIF"));
    EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.mid"), ReadFileBytes(work + "/edge_window.mid"));
    EXPECT_FALSE(fs::exists(work + "/edge_window.txt"));
    EXPECT_FALSE(fs::exists(work + "/edge_window.tmp"));
  }
}

// A sheet file that ends early stops the scan with an error report while the
// interchange file and the cell list are open: during the key wait they
// hold what the unbuffered run has written by then.
TEST_F(BufferedRunTest, TheOpenFilesAreCompleteWhileAnErrorReportWaits) {
  MakeCd({"--sheets", "533945", "--truncate", "533945:150"});
  struct Seen {
    std::string mif, cells;
  };
  auto RunToTheReport = [&](const std::string& work, std::optional<std::string> buffer) {
    Seen seen;
    auto child = Start(work, buffer);
    EXPECT_TRUE(child->Started());
    child->WriteInput("r:\n" + kEdgeWindow + "base\n");
    EXPECT_NE(std::string::npos, child->ReadOutputUntil(kPressAnyKey, 20000).find("[88行]:エラー[54]"))
        << child->output;
    int status = 0;
    EXPECT_EQ(0, ::waitpid(child->Pid(), &status, WNOHANG));  // still waiting for the key
    seen.mif = ReadFileBytes(work + "/base.MIF");
    seen.cells = ReadFileBytes(work + "/base.txt");
    child->WriteInput("\n");
    EXPECT_EQ(1, child->Finish(20000));  // the error status
    return seen;
  };
  const Seen plain = RunToTheReport(scratch_ / "plain", std::nullopt);
  const Seen buffered = RunToTheReport(scratch_ / "buffered", "1M");
  ASSERT_NE("", plain.mif);
  EXPECT_EQ(plain.mif, buffered.mif);
  EXPECT_EQ(plain.cells, buffered.cells);
}

TEST_F(BufferedRunTest, ASettingThatIsNoSizeIsRefusedBeforeTheRun) {
  for (const char* value : {"12X", "1G", "-1", " 1M", "2048M"}) {
    SCOPED_TRACE(value);
    const std::string work = scratch_ / "refused";
    fs::create_directories(work);
    const testing_support::ProbeResult r =
        RunProbe({"/bin/sh", "-c", "cd " + ShellQuote({work}) + " && exec " + ShellQuote({kProgram})},
                 {{"DOVRELT_OUTPUT_BUFFER", value}, {"DOVRELT_DRIVES", "r:" + cd_}, {"XDG_CONFIG_HOME", config_}},
                 "r:\n" + kEdgeWindow + "base\n");
    EXPECT_EQ(2, r.ExitStatus());
    EXPECT_EQ("", r.out);  // no window, no dialogue
    EXPECT_NE(std::string::npos, r.err.find("DOVRELT_OUTPUT_BUFFER")) << r.err;
    EXPECT_TRUE(fs::is_empty(work));
  }
}

}  // namespace
}  // namespace dovrelt

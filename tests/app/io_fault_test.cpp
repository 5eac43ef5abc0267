// A small whole conversion run once for every operating-system call k of the
// run with that call failing (the preloaded io_fault_shim): EIO at call k
// only, EIO from call k on, and ENOSPC for every file write from the k-th
// on. For each k the run must end by a numbered error report (exit status 1)
// or normally (0), or quietly when the console itself failed (0 when it could
// not be written, 3 when its input could not be read); the files
// that were there before are unchanged; every file the run made has the
// base name typed (a failed read is no answer) and ends in
// 0x1A unless the run's error was shown; a normal end leaves no work file,
// and a single fault leaves no empty file.
//
// The calls of each mode are split over shards, so that ctest runs them in
// parallel. A preload cannot go into a sanitizer build, so it skips there.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/edge_window_fixture.hpp"
#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"  // ShellQuote

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;
using testing_support::WriteFileBytes;

using testing_support::kEdgeWindow;
using testing_support::kEdgeWindowCd;
using testing_support::kMakeSampleCd;
using testing_support::kProgram;
const std::string kShim = std::string(DOVRELT_BINARY_DIR) + "/io_fault_shim.so";

constexpr int kShards = 4;

// The edge-window fixture of the conversion test: four sheets, 25 cells.
const std::string kAnswers = "r:\n" + kEdgeWindow + "edge\n\n";
const std::string kErrorShown = "]:エラー[";
const std::string kNormalEnd = "処理終了";

// The sample generator's command for the fixture CD in `folder`.
std::vector<std::string> MakeCdCommand(const std::string& folder) {
  std::vector<std::string> argv = {kMakeSampleCd, folder};
  argv.insert(argv.end(), kEdgeWindowCd.begin(), kEdgeWindowCd.end());
  return argv;
}

bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

struct Outcome {
  int status = -1;
  std::string transcript;
  std::string log;  // the shim's: "calls C writes W", then the failed calls
};

using Snapshot = std::map<std::string, std::string>;

class IoFaultTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {
 protected:
  void SetUp() override {
    if (SanitizerBuild()) GTEST_SKIP() << "a preload cannot go into a sanitizer build";
    // A run that ends before it has read all its answers closes the pipe.
    std::signal(SIGPIPE, SIG_IGN);
    for (const std::string& built : {kProgram, kMakeSampleCd, kShim})
      if (!fs::exists(built)) GTEST_SKIP() << built << " not built";
    root_ = fs::canonical(scratch_.path()).string();
    fs::create_directories(Work());
    fs::create_directories(root_ + "/config");
    ASSERT_EQ(0, RunCommand(MakeCdCommand(root_ + "/cd")).status);
    // Files of an earlier run next to the new ones.
    WriteFileBytes(Work() + "/old.MIF", "Version 300\r\n\x1A");
    WriteFileBytes(Work() + "/old.txt", "work\r\n\x1A");
    before_ = Files();
  }

  std::string Work() const { return root_ + "/work"; }

  // Every file under the scratch folder with its bytes.
  Snapshot Files() const {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFileBytes(entry.path().string());
    return files;
  }

  // `buffer`: the output buffer the run takes ("" for none, whatever the
  // environment of the tests says).
  Outcome Run(const std::string& mode, long at, const std::string& buffer = "") {
    const std::string log = root_ + "/../" + fs::path(root_).filename().string() + ".log";
    fs::remove(log);
    const std::string command =
        "cd " + ShellQuote({Work()}) + " && exec env " +
        ShellQuote({"DOVRELT_DRIVES=r:" + root_ + "/cd", "XDG_CONFIG_HOME=" + root_ + "/config",
                    "DOVRELT_FAULT_ROOT=" + root_, "DOVRELT_FAULT_MODE=" + mode,
                    "DOVRELT_FAULT_AT=" + std::to_string(at), "DOVRELT_FAULT_LOG=" + log,
                    "DOVRELT_OUTPUT_BUFFER=" + buffer, "LD_PRELOAD=" + kShim, kProgram}) +
        " 2>/dev/null";
    ChildProcess child({"sh", "-c", command});
    Outcome outcome;
    if (!child.Started()) return outcome;
    child.WriteInput(kAnswers);
    child.CloseInput();
    outcome.status = child.Finish(20000);
    outcome.transcript = child.output;
    outcome.log = ReadFileBytes(log);
    fs::remove(log);
    return outcome;
  }

  // What is wrong with one run ("" when nothing), and the files it made
  // removed again for the next.
  std::string Check(const std::string& mode, const Outcome& run) {
    std::ostringstream wrong;
    const bool errorShown = run.transcript.find(kErrorShown) != std::string::npos;
    const bool normalEnd = !errorShown && run.transcript.find(kNormalEnd) != std::string::npos;
    const bool consoleFailed = run.log.find(" console\n") != std::string::npos;
    const bool statusFits = errorShown    ? run.status == 1
                            : consoleFailed ? run.status == 0 || run.status == 3
                                            : run.status == 0;
    if (!statusFits) wrong << " exit status " << run.status << ";";
    if (!errorShown && !normalEnd && !consoleFailed) wrong << " neither an error report nor a normal end;";
    Snapshot after = Files();
    for (const auto& [path, bytes] : before_) {
      auto found = after.find(path);
      if (found == after.end()) {
        wrong << " " << path << " is gone;";
      } else if (found->second != bytes) {
        wrong << " " << path << " changed;";
      }
    }
    for (const auto& [path, bytes] : after) {
      if (before_.count(path) || path.rfind(Work() + "/", 0) != 0) continue;
      const std::string name = fs::path(path).filename().string();
      if (name.rfind("edge.", 0) != 0) wrong << " " << name << " has a name nobody typed;";
      const bool complete = !bytes.empty() && bytes.back() == '\x1A';
      if (!complete && !errorShown && !(consoleFailed && mode != "once"))
        wrong << " " << name << " lacks its 0x1A and no error was shown;";
      if (mode == "once" && bytes.empty()) wrong << " " << name << " was left empty;";
      if (normalEnd && (name == "edge.txt" || name == "edge.tmp")) wrong << " work file " << name << " left;";
    }
    for (const auto& [path, bytes] : after)
      if (!before_.count(path)) fs::remove(path);
    return wrong.str();
  }

  ScratchFolder scratch_;
  std::string root_;
  Snapshot before_;
};

TEST_P(IoFaultTest, EveryCallFailing) {
  std::string mode = std::get<0>(GetParam());
  const int shard = std::get<1>(GetParam());
  // "buffered_<mode>": the same faults with a small output buffer, so that
  // the bytes reach the files in pieces of several items.
  std::string buffer;
  if (mode.rfind("buffered_", 0) == 0) {
    mode = mode.substr(9);
    buffer = "300";
  }

  // The run without a fault: a normal end, and the number of calls.
  const Outcome clean = Run("count", 0, buffer);
  ASSERT_EQ(0, clean.status);
  ASSERT_NE(std::string::npos, clean.transcript.find(kNormalEnd)) << clean.transcript;
  ASSERT_EQ("", Check("count", clean));
  long calls = 0, writes = 0;
  ASSERT_EQ(2, std::sscanf(clean.log.c_str(), "calls %ld writes %ld", &calls, &writes)) << clean.log;
  ASSERT_GT(writes, 10);
  const long last = mode == "nospc" ? writes : calls;

  std::vector<std::string> failures;
  long tried = 0, reported = 0;
  for (long k = 1 + shard; k <= last; k += kShards) {
    const Outcome run = Run(mode, k, buffer);
    ++tried;
    if (run.transcript.find(kErrorShown) != std::string::npos) ++reported;
    std::string wrong = Check(mode, run);
    if (!wrong.empty()) {
      std::string failed = run.log.substr(run.log.find('\n') + 1);
      failures.push_back("k=" + std::to_string(k) + " (" + failed.substr(0, failed.find('\n')) + "):" + wrong);
    }
  }
  // The faults must have reached the run: most of them end in a report
  // (with the buffer, fewer of the calls are writes).
  EXPECT_GT(reported, buffer.empty() ? tried / 2 : tried / 4) << "of " << tried;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << tried << " runs went wrong, first: " << failures[0]
                                << (failures.size() > 1 ? "\nlast: " + failures.back() : "");
  RecordProperty("runs", static_cast<int>(tried));
  std::printf("%s shard %d: %ld runs (of %ld calls), %ld with an error report\n", mode.c_str(), shard, tried, last,
              reported);
}

// The file size limit of the process (`ulimit -f 4`, a quota): the write
// that meets it fails, and the run reports a write fault instead of being
// ended by SIGXFSZ; the other file is closed with its mark.
TEST(FileSizeLimit, EndsTheRunWithAWriteFault) {
  for (const std::string& built : {kProgram, kMakeSampleCd})
    if (!fs::exists(built)) GTEST_SKIP() << built << " not built";
  std::signal(SIGPIPE, SIG_IGN);
  ScratchFolder scratch;
  const std::string root = fs::canonical(scratch.path()).string();
  fs::create_directories(root + "/work");
  ASSERT_EQ(0, RunCommand(MakeCdCommand(root + "/cd")).status);
  ChildProcess child({"sh", "-c",
                      "ulimit -f 4 && cd " + ShellQuote({root + "/work"}) + " && exec env " +
                          ShellQuote({"DOVRELT_DRIVES=r:" + root + "/cd", "XDG_CONFIG_HOME=" + root + "/config",
                                      kProgram})});
  ASSERT_TRUE(child.Started());
  child.WriteInput(kAnswers);
  child.CloseInput();
  EXPECT_EQ(1, child.Finish(20000));  // the error report's status
  EXPECT_NE(std::string::npos, child.output.find("エラー[67]")) << child.output;
  // Cut at the limit (sh counts its blocks as 512 or 1024 bytes).
  const auto mif = fs::file_size(root + "/work/edge.MIF");
  EXPECT_GT(mif, 0u);
  EXPECT_LE(mif, 4096u);
  const std::string cells = ReadFileBytes(root + "/work/edge.txt");
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ('\x1A', cells.back());
}

INSTANTIATE_TEST_SUITE_P(Modes, IoFaultTest,
                         ::testing::Combine(::testing::Values("once", "from", "nospc", "buffered_once", "buffered_nospc"),
                                            ::testing::Range(0, kShards)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace dovrelt

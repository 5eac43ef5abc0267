// Every way out of a run, through the real start-up, console (as a plain
// stream) and channels: the transcript, the exit status and the output file
// closed with its 0x1A.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>

#include "platform/message_library.hpp"
#include "support/child_process.hpp"
#include "platform/user_store.hpp"
#include "support/probe_process.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::BuiltFile;
using testing_support::ProbeProcess;
using testing_support::ProbeResult;
using testing_support::ReadFileBytes;
using testing_support::RunProbe;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// The console's texts as the plain stream shows them (UTF-8).
const std::string kPressAnyKey =
    "\r\n\xE4\xBB\xBB\xE6\x84\x8F\xE3\x81\xAE\xE3\x82\xAD\xE3\x83\xBC\xE3\x82\x92\xE6\x8A\xBC\xE3\x81\x97\xE3\x81\xA6"
    "\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84";                    // 任意のキーを押してください
const std::string kError = "\xE8\xA1\x8C]:\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC[";  // 行]:エラー[
const std::string kBroken = "\r\n\xE4\xB8\xAD\xE6\x96\xAD\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F ";  // 中断しました
const std::string kLine = "\xE8\xA1\x8C]";                                                             // 行]

class RunEndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BuiltFile("run_probe"))) GTEST_SKIP() << "run_probe not built";
  }
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"DOVRELT_ERROR_RECORD", record_},
            {"DOVRELT_MACHINE_ENVIRONMENT", folder_ / "no-machine-settings"},
            {"DOVRELT_USER_ENVIRONMENT", folder_ / "environment"},
            {"TERM", "dumb"}};
  }
  std::vector<std::string> Args(const char* scenario, std::vector<std::string> more = {}) const {
    std::vector<std::string> args{BuiltFile("run_probe"), scenario, file_};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  ProbeResult Run(const char* scenario, const std::string& input, std::vector<std::string> more = {}) {
    return RunProbe(Args(scenario, more), Environment(), input);
  }
  std::string File() const { return ReadFileBytes(file_); }

  ScratchFolder folder_;
  std::string file_ = folder_ / "out.txt";
  std::string record_ = folder_ / "error-record";
};

TEST_F(RunEndingTest, ErrorReportThenOneKeyEndsWithTheErrorStatus) {
  ProbeResult r = Run("error", "x\n");
  EXPECT_EQ(1, r.ExitStatus()) << r.err;
  // The key's CR LF ends the transcript: the run ended after one key.
  EXPECT_EQ("\r\nDovrelt.cpp [284" + kError + "63]" + kPressAnyKey + "\r\n", r.out);
  EXPECT_EQ("A\r\n\x1A", File());
  uint64_t line = 0, code = 0, func = 0, info = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "LINE", &line));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "CODE", &code));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "FUNC", &func));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "INFO", &info));
  EXPECT_EQ(284u, line);
  EXPECT_EQ(63u, code);
  EXPECT_EQ(0x86u, func);
  EXPECT_EQ(3u, info);
}

TEST_F(RunEndingTest, ErrorReportWithTheMessageLibrarysRow) {
  const std::string fixture = BuiltFile("fixture_messages.so");
  if (!std::filesystem::exists(fixture)) GTEST_SKIP() << "fixture library not built";
  std::filesystem::create_directories(folder_.path() / "lib");
  std::filesystem::copy_file(fixture, folder_.path() / "lib" / kMessageLibraryFileName);
  WriteFileBytes(folder_ / "environment", "RuntimeFolder sz \"" + (folder_ / "lib/") + "\"\n");
  ProbeResult r = Run("error", "x\n");
  EXPECT_EQ(1, r.ExitStatus());
  // ファイルが見つかりません（試験用）
  const std::string text =  // ファイルが見つかりません（試験用）
      "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B\xE3\x82\x8A"
      "\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xEF\xBC\x88\xE8\xA9\xA6\xE9\xA8\x93\xE7\x94\xA8\xEF\xBC\x89";
  EXPECT_EQ("\r\nDovrelt.cpp [284" + kError + "63]\r\n" + text + kPressAnyKey + "\r\n",
            r.out);
}

TEST_F(RunEndingTest, AnOperatingSystemFailureLeavesItsNumberInTheRecord) {
  ProbeResult r = Run("oserror", "x\n");
  EXPECT_EQ(1, r.ExitStatus());
  uint64_t apiError = 0, code = 0, func = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "APIERR", &apiError));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "CODE", &code));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "FUNC", &func));
  EXPECT_EQ(static_cast<uint64_t>(ENOENT), apiError);
  EXPECT_EQ(63u, code);  // path not found
  EXPECT_EQ(0x20u, func);
  EXPECT_NE(std::string::npos, r.out.find("Dovrelt.cpp [90" + kError + "63]")) << r.out;
}

TEST_F(RunEndingTest, AMessageBoxWithoutATerminalGoesToStandardError) {
  // An executable whose name has two dots: the caption is the name up to
  // the last dot, and ".EXE".
  const std::string copy = folder_ / "my.run.probe";
  std::filesystem::copy_file(BuiltFile("run_probe"), copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  ProbeResult r = RunProbe({copy, "box", file_});
  EXPECT_EQ(0, r.ExitStatus());
  EXPECT_EQ("\r\n(X) my.run.EXE\r\n\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C\xE8\xB6\xB3\xE3\x82\x8A\xE3\x81\xBE"
            "\xE3\x81\x9B\xE3\x82\x93\r\n",  // メモリが足りません
            r.err);
}

TEST_F(RunEndingTest, InputEndedAtAPromptEndsQuietlyWithItsStatus) {
  ProbeResult r = Run("input", "");  // no more input: the window has gone
  EXPECT_EQ(3, r.ExitStatus());
  EXPECT_EQ("? ", r.out);
  EXPECT_EQ("A\r\n\x1A", File());
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(RunEndingTest, EndRunClosesAtOnceWithItsCode) {
  ProbeResult r = Run("end", "x\n", {"3"});
  EXPECT_EQ(3, r.ExitStatus());
  EXPECT_EQ("", r.out);  // no key wait, no report
  EXPECT_EQ("A\r\n\x1A", File());

  std::filesystem::remove(file_);
  r = Run("input", "typed\n");  // ends with EndRun(0) after the input
  EXPECT_EQ(0, r.ExitStatus());
  EXPECT_EQ("A\r\ntyped\r\n\x1A", File());
}

TEST_F(RunEndingTest, AMainRoutineThatReturnsClosesItsFiles) {
  ProbeResult r = Run("return", "");
  EXPECT_EQ(0, r.ExitStatus());
  EXPECT_EQ("A\r\n\x1A", File());
}

TEST_F(RunEndingTest, AProcessorExceptionEndsByItsSignalWithoutClosingFiles) {
  ProbeResult r = Run("crash", "");
  EXPECT_EQ(SIGSEGV, r.Signal());
  // 続行不可能なエラーが発生しました Dovrelt.cpp [70行]
  EXPECT_NE(std::string::npos,
            r.err.find("\xE7\xB6\x9A\xE8\xA1\x8C\xE4\xB8\x8D\xE5\x8F\xAF\xE8\x83\xBD\xE3\x81\xAA\xE3\x82\xA8\xE3\x83\xA9"
                       "\xE3\x83\xBC\xE3\x81\x8C\xE7\x99\xBA\xE7\x94\x9F\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F "
                       "Dovrelt.cpp [70" +
                       kLine + "\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos, r.err.find("run_probe")) << r.err;  // the box's caption: the window's title
  EXPECT_EQ("A\r\n", File());
  uint64_t line = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, "XLINE", &line));
  EXPECT_EQ(70u, line);
}

TEST_F(RunEndingTest, DuringAComputation) {
  struct Case {
    const char* what;
    int signal;  // the plain stream takes SIGINT as Ctrl+C, SIGTERM as the window closing
    bool breakReport;
  } cases[] = {{"break", SIGINT, true}, {"window closed", SIGTERM, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file_);
    ProbeProcess child(Args("loop"), Environment(), "x\n");
    ASSERT_TRUE(child.WaitForOutput("computing\r\n"));
    child.Signal(c.signal);
    ProbeResult r = child.Finish();
    EXPECT_EQ(0, r.ExitStatus()) << r.err;
    EXPECT_EQ("A\r\n\x1A", File());
    if (c.breakReport) {
      // The line of the statement just finished: the one that showed
      // "computing", or one of the loop's.
      bool matched = false;
      for (const char* line : {"45", "50", "51", "52"})
        matched |= r.out == "computing\r\n" + kBroken + "Dovrelt.cpp[" + line + kLine + " " + kPressAnyKey + "\r\n";
      EXPECT_TRUE(matched) << r.out;
    } else {
      EXPECT_EQ("computing\r\n", r.out);
    }
  }
}

// The break signal is one Ctrl+C: once it has ended the computation it must
// not also count as the key that the break report waits for.
TEST_F(RunEndingTest, TheBreakSignalIsNotAlsoTheKeyOfTheReport) {
  for (const auto& [name, value] : Environment()) ::setenv(name.c_str(), value.c_str(), 1);
  testing_support::ChildProcess child(Args("loop"));
  ASSERT_TRUE(child.Started());
  ASSERT_NE(std::string::npos, child.ReadOutputUntil("computing\r\n", 10000).find("computing\r\n"));
  ::kill(child.Pid(), SIGINT);
  ASSERT_NE(std::string::npos, child.ReadOutputUntil(kPressAnyKey, 10000).find(kPressAnyKey));
  testing_support::SleepMilliseconds(300);
  int status = 0;
  EXPECT_EQ(0, ::waitpid(child.Pid(), &status, WNOHANG)) << "the report did not wait for a key";
  child.WriteInput("x\n");
  EXPECT_EQ(0, child.Finish(10000));
  const std::string& out = child.output;
  ASSERT_GE(out.size(), kPressAnyKey.size() + 2);
  EXPECT_EQ(kPressAnyKey + "\r\n", out.substr(out.size() - kPressAnyKey.size() - 2)) << out;
  EXPECT_EQ("A\r\n\x1A", File());
}

}  // namespace
}  // namespace dovrelt

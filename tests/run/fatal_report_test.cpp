// A processor exception ends the process by its signal, after the stop box
// and the fatal record.
#include "run/fatal_report.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "platform/user_store.hpp"
#include "support/probe_process.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::BuiltFile;
using testing_support::ProbeResult;
using testing_support::RunProbe;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// "続行不可能なエラーが発生しました " in UTF-8.
const std::string kFatalHead =
    "\xE7\xB6\x9A\xE8\xA1\x8C\xE4\xB8\x8D\xE5\x8F\xAF\xE8\x83\xBD\xE3\x81\xAA\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"
    "\xE3\x81\x8C\xE7\x99\xBA\xE7\x94\x9F\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F ";
const std::string kLineEnd = "\xE8\xA1\x8C]";  // 行]
const std::string kUnknownModule =
    "(\xE3\x83\xA2\xE3\x82\xB8\xE3\x83\xA5\xE3\x83\xBC\xE3\x83\xAB\xE5\x90\x8D\xE4\xB8\x8D\xE6\x98\x8E)";

// Each test runs fatal_probe as a process of its own, because the exception ends it, and then
// judges the signal, standard error and the record file.
class FatalReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a missing probe is not reported as
    // a wrong signal.
    if (!std::filesystem::exists(BuiltFile("fatal_probe"))) GTEST_SKIP() << "fatal_probe not built";
  }
  ProbeResult Probe(const std::vector<std::string>& args) {
    std::vector<std::string> all{BuiltFile("fatal_probe")};
    all.insert(all.end(), args.begin(), args.end());
    return RunProbe(all, {{"DOVRELT_ERROR_RECORD", record_}});
  }
  // A failed read is noted with EXPECT and yields 0, since ASSERT cannot be used in a function
  // that returns a value.
  uint64_t Number(const char* name) {
    uint64_t n = 0;
    EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, name, &n)) << name;
    return n;
  }
  std::string Text(const char* name) {
    std::string text;
    EXPECT_EQ(StoreRead::Ok, ReadStoreText(record_, name, &text)) << name;
    return text;
  }
  // The 9 skips "fault at ", and base 16 accepts the 0x prefix and stops at the line end. Without
  // an announcement the result is 0, which the caller rejects.
  static uint64_t AnnouncedAddress(const std::string& out) {
    size_t at = out.find("fault at ");
    return at == std::string::npos ? 0 : std::stoull(out.substr(at + 9), nullptr, 16);
  }

  // Must stay above record_, whose initializer uses it: members are initialized in the order of
  // declaration.
  ScratchFolder folder_;
  std::string record_ = folder_ / "error-record";
};

TEST_F(FatalReportTest, EachExceptionEndsByItsSignalWithReportAndRecord) {
  struct Case {
    const char* mode;
    int signal;
    uint32_t siCode;
  } cases[] = {
      {"segv", SIGSEGV, SEGV_MAPERR},
      {"bus", SIGBUS, BUS_ADRERR},
      {"fpe", SIGFPE, FPE_INTDIV},
      {"ill", SIGILL, ILL_ILLOPN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A value already under the key stays.
    WriteFileBytes(record_, "CODE dword 63\n");
    ProbeResult r = Probe({c.mode, "284"});
    EXPECT_EQ(c.signal, r.Signal()) << r.err;
    // The whole of standard error is compared, which also fixes the order: the box first, then the
    // text of the probe's Restore.
    EXPECT_EQ("\r\n(X) fatal_probe\r\n" + kFatalHead + "Dovrelt.cpp [284" + kLineEnd + "\r\n\r\nterminal restored\n",
              r.err);
    EXPECT_EQ("Dovrelt.cpp", Text("XMODL"));
    EXPECT_EQ(284u, Number("XLINE"));
    EXPECT_EQ("\xE7\x8B\xAC\xE7\xAB\x8B\xE5\x9E\x8B", Text("XMODE"));
    EXPECT_FALSE(Text("XRTL").empty());
    // The signal fills the upper 16 bits and the si_code the lower. Signal 11 with code 1 gives
    // 0xB0001.
    EXPECT_EQ((static_cast<uint32_t>(c.signal) << 16) | c.siCode, Number("XCODE"));
    // The faulting instruction lies in the routine the probe announced.
    uint64_t routine = AnnouncedAddress(r.out);
    uint64_t address = Number("XADDR");
    EXPECT_NE(0u, routine) << r.out;
    EXPECT_GE(address, routine);
    // The address need not equal the routine's start: in FaultFpe three instructions come before
    // the division that faults.
    EXPECT_LT(address, routine + 64);
    EXPECT_EQ(63u, Number("CODE"));
  }
}

// The handler runs on a stack of its own, so a run out of stack is reported too.
TEST_F(FatalReportTest, AStackOverflowIsReported) {
  // The overflow mode announces no routine, so the recorded address is not checked here.
  ProbeResult r = Probe({"overflow", "12"});
  EXPECT_EQ(SIGSEGV, r.Signal()) << r.err;
  EXPECT_EQ("\r\n(X) fatal_probe\r\n" + kFatalHead + "Dovrelt.cpp [12" + kLineEnd + "\r\n\r\nterminal restored\n", r.err);
  EXPECT_EQ(12u, Number("XLINE"));
}

TEST_F(FatalReportTest, WithoutDetailsOrModule) {
  // With "nomodule" the probe skips SetModule but still sets the line, so 7 appears beside the
  // text for an unknown module.
  ProbeResult r = Probe({"kill", "7", "nomodule"});
  EXPECT_EQ(SIGSEGV, r.Signal());
  EXPECT_NE(std::string::npos, r.err.find(kFatalHead + kUnknownModule + " [7" + kLineEnd)) << r.err;
  EXPECT_EQ(kUnknownModule, Text("XMODL"));
  // A signal sent with kill comes from no faulting instruction, so code and address are recorded
  // with all bits set.
  EXPECT_EQ(0xFFFFFFFFu, Number("XCODE"));
  EXPECT_EQ(~uint64_t{0}, Number("XADDR"));
}

// The bytes a file still waits for are written before the box is shown,
// which may keep the desktop waiting.
TEST_F(FatalReportTest, TheFilesGetTheirWaitingBytesBeforeTheBox) {
  const std::string file = folder_ / "out.txt";
  // The probe sets a 1024-byte output buffer, so the short row is still in memory when the fault
  // comes.
  ProbeResult r = Probe({"buffered", "9", file});
  EXPECT_EQ(SIGSEGV, r.Signal()) << r.err;
  // Position 0 matters: NotingWrite puts its note ahead of the first write to standard error.
  EXPECT_EQ(0u, r.err.find("file written before the box\n")) << r.err;
  // The row is there once and without the 0x1A that closing a channel opened for new output adds.
  EXPECT_EQ("A\r\n", testing_support::ReadFileBytes(file));
}

TEST_F(FatalReportTest, AStoreThatCannotBeWrittenStillEndsByTheSignal) {
  // A folder in the place of the record file makes opening it for writing fail.
  std::filesystem::create_directories(record_);
  ProbeResult r = Probe({"segv", "1"});
  EXPECT_EQ(SIGSEGV, r.Signal());
  EXPECT_NE(std::string::npos, r.err.find("terminal restored")) << r.err;
}

}  // namespace
}  // namespace dovrelt

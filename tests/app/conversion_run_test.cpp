// The conversion run end to end: the built program on a sample CD, answered
// line by line on standard input (the console as a plain stream), once in a
// real terminal; the output pair byte for byte against the golden files, the
// console transcript, the work files, and every way the run stops early.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/edge_window_fixture.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmux_session.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::ShellQuote;
using testing_support::TmuxSession;
using testing_support::WriteFileBytes;

using testing_support::kEdgeWindow;
using testing_support::kEdgeWindowCd;
using testing_support::kGolden;
using testing_support::kMakeSampleCd;
using testing_support::kProgram;

// What the console shows up to the base name prompt, as UTF-8.
const std::string kDialogue =
    "国土地理院５０ｍメッシュ標高\r\n"
    "　→　傾斜（傾斜，方向，ラプラシアン）mapinfo　計算・変換\r\n"
    "ＣＤドライブ（ 例　r: ）r:\r\n"
    "切り出す範囲を指定してください\r\n"
    "緯度方向最大0.167(0.10程度)　経度方向最大0.25(0.15程度)を目安にしてください。\r\n";
const std::string kYmax = "ymax（緯度方向北側，十進数で）? ";
const std::string kYmin = "ymin（緯度方向南側，十進数で）? ";
const std::string kXmax = "xmax（経度方向東側，十進数で）? ";
const std::string kXmin = "xmin（経度方向西側，十進数で）? ";
const std::string kName = "新しいファイル名? ";

std::string ErrorReport(int line, int code) {
  return "\r\nDovrelt.cpp [" + std::to_string(line) + "行]:エラー[" + std::to_string(code) +
         "]\r\n任意のキーを押してください";
}

// One scratch folder per test: the CD, the folder the program runs in, and
// the per-user folder (drive table, error record), so that no test reads or
// writes the user's own settings.
class ConversionRunTest : public ::testing::Test {
 protected:
  void MakeCd(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {kMakeSampleCd, cd_};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_EQ(0, RunCommand(argv).status) << "make_sample_cd failed";
  }

  struct Run {
    int status = -1;
    std::string transcript;
  };

  // Runs the program with `answers` on standard input, which then ends (an
  // error report's key wait, or a prompt after the last answer, then finds
  // the window closed).
  // `locale` is the run's LC_ALL; standard error goes to errors_.
  Run RunProgram(const std::string& answers, const std::optional<std::string>& locale = std::nullopt) {
    ScopedEnvironment drives("DOVRELT_DRIVES", "r:" + cd_);
    ScopedEnvironment config("XDG_CONFIG_HOME", config_);
    ScopedEnvironment record("DOVRELT_ERROR_RECORD", std::nullopt);
    ScopedEnvironment characters("LC_ALL", locale);
    ChildProcess child({"sh", "-c", "cd " + ShellQuote({work_}) + " && exec " + ShellQuote({kProgram}) + " 2>" +
                                        ShellQuote({errors_})});
    Run run;
    if (!child.Started()) return run;
    child.WriteInput(answers);
    child.CloseInput();
    run.status = child.Finish(30000);
    run.transcript = child.output;
    return run;
  }

  std::string Work(const std::string& name) const { return work_ + "/" + name; }
  bool Exists(const std::string& name) const { return fs::exists(Work(name)); }

  ScratchFolder scratch_;
  std::string cd_ = scratch_ / "cd";
  std::string work_ = scratch_ / "work";
  std::string config_ = scratch_ / "config";
  std::string errors_ = scratch_ / "errors";

  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(config_);
  }
};

// ---- a complete run --------------------------------------------------------------------

TEST_F(ConversionRunTest, EdgeWindowWritesTheGoldenPairAndRemovesTheWorkFiles) {
  MakeCd(kEdgeWindowCd);
  const Run run = RunProgram("r:\n" + kEdgeWindow + "edge_window\n\n");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.MIF"), ReadFileBytes(Work("edge_window.MIF")));
  EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.mid"), ReadFileBytes(Work("edge_window.mid")));
  EXPECT_FALSE(Exists("edge_window.txt"));
  EXPECT_FALSE(Exists("edge_window.tmp"));

  // 533944 lies west of the window and shows only its code; 533945 is read
  // twice; 533955 touches the window's north edge, is opened and has no row
  // in it. Row 1 of the sheets below lies on ymax and is taken, as is the
  // column on xmin; the column on xmax is not (5 columns). The calculation
  // shows each new grid row (rows count northwards).
  EXPECT_EQ(kDialogue + kYmax + "35.750000012417637\r\n" + kYmin + "35.7486\r\n" + kXmax + "139.7518750001327\r\n" +
                kXmin + "139.7487500087591\r\n" + kName + "edge_window\r\n" +
                "  533944  533945\r\n"
                "r:\\data\\5339\\533945.mem  東京南東部\r\n"
                "   1   2   3   4  533945\r\n"
                "r:\\data\\5339\\533945.mem  東京南東部\r\n"
                "   1   2   3   4  533946\r\n"
                "r:\\data\\5339\\533946.mem  横浜南西部\r\n"
                "   1   2   3   4  533955\r\n"
                "r:\\data\\5339\\533955.mem  東京北東部\r\n"
                "\r\n"
                "データ範囲チェック\r\n"
                " 139.748750009               139.75125 \r\n"
                " 35.748750012                35.750000012 \r\n"
                " 139.7500000045              35.749375012 \r\n"
                " 56.5235108111272            46.2256169423057 \r\n"
                " 4             5 \r\n"
                "データ数： 25 \r\n"
                "データ配列処理中\r\n"
                "計算処理中\r\n"
                "    4    3    2    1    4    3    2    1    4    3    1\r\n"
                "処理終了? \r\n",
            run.transcript);
}

TEST_F(ConversionRunTest, TheSouthEdgeOfTheWindowIsClosed) {
  MakeCd(kEdgeWindowCd);
  // ymin is the north edge of 533945 and 533946 exactly: both sheets touch
  // the window only there, are read, and their row 1 is taken.
  const Run run = RunProgram("r:\n35.7505\n35.750000012417637\n139.7518750001327\n139.7487500087591\nsouth\n\n");
  EXPECT_EQ(0, run.status);
  const std::string scan =
      "  533944  533945\r\n"
      "r:\\data\\5339\\533945.mem  東京南東部\r\n"
      "   1  533945\r\n"
      "r:\\data\\5339\\533945.mem  東京南東部\r\n"
      "   1  533946\r\n"
      "r:\\data\\5339\\533946.mem  横浜南西部\r\n"
      "   1  533955\r\n"
      "r:\\data\\5339\\533955.mem  東京北東部\r\n"
      " 200\r\n";
  EXPECT_NE(std::string::npos, run.transcript.find(scan)) << run.transcript;
  EXPECT_NE(std::string::npos, run.transcript.find(" 35.750000012                35.75041668 \r\n"))
      << run.transcript;
  EXPECT_NE(std::string::npos, run.transcript.find("データ数： 9 \r\n")) << run.transcript;
}

TEST_F(ConversionRunTest, SheetsTouchingTheWindowsEastOrWestEdgeAreRead) {
  MakeCd(kEdgeWindowCd);
  // xmin is the east edge of 533944 (139.625) and xmax the west edge of
  // 533946 (139.75), both exact: the two sheets touch the window only along
  // those edges and are read as well.
  const Run run = RunProgram("r:\n35.7002\n35.7\n139.75\n139.625\nwest_east\n\n");
  EXPECT_EQ(0, run.status);
  for (const char* sheet : {"r:\\data\\5339\\533944.mem", "r:\\data\\5339\\533946.mem"})
    EXPECT_NE(std::string::npos, run.transcript.find(sheet)) << sheet << "\n" << run.transcript;
  EXPECT_EQ(std::string::npos, run.transcript.find("r:\\data\\5339\\533955.mem")) << run.transcript;
}

TEST_F(ConversionRunTest, TerminalRunAnsweredAtThePromptsWritesTheSamePair) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  MakeCd(kEdgeWindowCd);
  TmuxSession tmux("cd " + ShellQuote({work_}) + " && exec env " +
                   ShellQuote({"DOVRELT_DRIVES=r:" + cd_, "XDG_CONFIG_HOME=" + config_, kProgram}));
  ASSERT_TRUE(tmux.Started());
  const std::vector<std::pair<std::string, std::string>> dialogue = {
      {"ＣＤドライブ", "r:"},
      {"ymax（", "35.750000012417637"},
      {"ymin（", "35.7486"},
      {"xmax（", "139.7518750001327"},
      {"xmin（", "139.7487500087591"},
      {"新しいファイル名?", "edge_window"},
  };
  for (const auto& [prompt, answer] : dialogue) {
    ASSERT_TRUE(tmux.WaitForText(prompt)) << "no prompt " << prompt;
    tmux.Type(answer);
    tmux.Keys({"Enter"});
  }
  ASSERT_TRUE(tmux.WaitForText("処理終了?", 20000));
  EXPECT_TRUE(tmux.WaitForText("データ数： 25"));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(0, tmux.ExitStatus());
  EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.MIF"), ReadFileBytes(Work("edge_window.MIF")));
  EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.mid"), ReadFileBytes(Work("edge_window.mid")));
  EXPECT_FALSE(Exists("edge_window.txt"));
  EXPECT_FALSE(Exists("edge_window.tmp"));
}

TEST_F(ConversionRunTest, AnswersTypedBeforeTheFirstPromptStayApart) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  // The keys reach the terminal while it is still in line mode (the program
  // starts a second later), so their Enter arrives as LF.
  TmuxSession tmux("sleep 1; cd " + ShellQuote({work_}) + " && exec env " +
                   ShellQuote({"DOVRELT_DRIVES=r:" + cd_, "XDG_CONFIG_HOME=" + config_, kProgram}));
  ASSERT_TRUE(tmux.Started());
  tmux.Type("r:");
  tmux.Keys({"Enter"});
  tmux.Type("35.70");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("ymax（", 10000));
  EXPECT_EQ("ＣＤドライブ（ 例　r: ）r:", tmux.Row(2));
  // The second line was typed after the first Enter and goes, as type-ahead
  // does at the end of every input; the prompt waits for its answer.
  EXPECT_EQ("ymax（緯度方向北側，十進数で）?", tmux.Row(5));
  tmux.Type("35.70");
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitForText("ymin（"));
  EXPECT_EQ(kYmax + "35.70", tmux.Row(5));
}

// ---- the dialogue ------------------------------------------------------------------------

TEST_F(ConversionRunTest, RefusedLimitsAreAskedAgainFromYmaxWithoutAWord) {
  const Run run = RunProgram(
      "r:\n"
      "35.7\n35.7\n"                    // ymin = ymax
      "60\n45\n"                        // latitudes adding up to more than 100
      "35.75\n35.74\n139.75\n139.75\n"  // xmin = xmax: back to ymax
      "35.75\n35.74\n99.9\n99.8\n"      // longitudes adding up to less than 200
      "35.75\n35.74\n139.76\n139.75\n"); // accepted; the input ends at the name
  EXPECT_EQ(3, run.status);  // the input ended before the dialogue
  EXPECT_EQ(kDialogue + kYmax + "35.7\r\n" + kYmin + "35.7\r\n" + kYmax + "60\r\n" + kYmin + "45\r\n" + kYmax +
                "35.75\r\n" + kYmin + "35.74\r\n" + kXmax + "139.75\r\n" + kXmin + "139.75\r\n" + kYmax +
                "35.75\r\n" + kYmin + "35.74\r\n" + kXmax + "99.9\r\n" + kXmin + "99.8\r\n" + kYmax + "35.75\r\n" +
                kYmin + "35.74\r\n" + kXmax + "139.76\r\n" + kXmin + "139.75\r\n" + kName,
            run.transcript);
  EXPECT_TRUE(fs::is_empty(work_));
}

// ---- answers in the locale's encoding -------------------------------------------------

// A name that is no text of the locale's encoding is refused whole, the way
// a wrong answer is, and asked for again, with the byte named on standard
// error: left out, the 0x95 of 表 in Shift-JIS leaves the 0x5C that follows
// it, a path separator ("/.MIF"). The valid names of both encodings work.
TEST_F(ConversionRunTest, ANameThatIsNoTextOfTheLocaleIsAskedForAgain) {
  MakeCd(kEdgeWindowCd);
  struct Case {
    const char* what;
    std::optional<std::string> locale;
    std::string refused;  // as typed
    std::string named;    // on standard error
    std::string accepted;
    std::string retry;    // the prompt, the refusal and the prompt again, as shown
  } const cases[] = {
      {"Shift-JIS on UTF-8", "C.UTF-8", "\x95\x5c", "byte 0x95 (byte 1 of the answer) is not UTF-8", "表",
       kName + "\r\nもう一度入力してください\r\n" + kName + "表\r\n"},
      {"ソフト in Shift-JIS on UTF-8", std::nullopt, "\x83\x5c\x83\x74\x83\x67",
       "byte 0x83 (byte 1 of the answer) is not UTF-8", "ソフト",
       kName + "\r\nもう一度入力してください\r\n" + kName + "ソフト\r\n"},
      {"no Shift-JIS form", "ja_JP.UTF-8", "a\xF0\x9F\x98\x80", "U+1F600 (byte 2 of the answer) has no Shift-JIS form",
       "ソフト", kName + "\r\nもう一度入力してください\r\n" + kName + "ソフト\r\n"},
      // テスト in UTF-8 read as Shift-JIS ends in 0x88, a first byte without
      // its second.
      {"UTF-8 on Shift-JIS", "ja_JP.SJIS", "テスト", "byte 0x88 (byte 9 of the answer) is not Shift-JIS", "\x95\x5c",
       "\x90\x56\x82\xb5\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc? \r\n"
       "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\r\n"
       "\x90\x56\x82\xb5\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc? \x95\x5c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_);
    fs::create_directories(work_);
    const Run run = RunProgram("r:\n" + kEdgeWindow + c.refused + "\n" + c.accepted + "\n\n", c.locale);
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.transcript.find(c.retry)) << run.transcript;
    EXPECT_NE(std::string::npos, ReadFileBytes(errors_).find(c.named)) << ReadFileBytes(errors_);
    // The file names on disk are UTF-8 whatever the console speaks.
    const std::string name = c.locale == "ja_JP.SJIS" ? "表" : c.accepted;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(work_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{name + ".MIF", name + ".mid"}), files);
    EXPECT_EQ(ReadFileBytes(kGolden + "edge_window.mid"), ReadFileBytes(Work(name + ".mid")));
    EXPECT_FALSE(fs::exists("/.MIF"));
    EXPECT_FALSE(fs::exists("/tg.MIF"));
  }
}

// ---- the size limit ----------------------------------------------------------------------

// A column of twelve sheets, 2400 rows of cells from 35.3337 N; the window
// takes the second column of cells and 2200 or 2201 rows of it.
struct LimitCase {
  const char* ymax;
  int rows;
  bool refused;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.rows << " rows"; }

class RowLimitTest : public ConversionRunTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(RowLimitTest, MoreThan2200RowsAreRefusedAfterTheCellCount) {
  const LimitCase c = GetParam();
  MakeCd({"--block", "533900", "12x1"});
  const Run run = RunProgram(std::string("r:\n") + c.ymax + "\n35.3335\n139.0009\n139.0003\nlimit\n\n");
  EXPECT_EQ(0, run.status);
  const std::string rows = std::to_string(c.rows);
  const std::string sizeLines = " " + rows + " " + std::string(8, ' ') + " 1 \r\nデータ数： " + rows + " \r\n";
  if (c.refused) {
    EXPECT_TRUE(run.transcript.ends_with(sizeLines + "処理範囲が大きすぎます。エラー? \r\n")) << run.transcript;
    EXPECT_TRUE(Exists("limit.MIF"));
    EXPECT_TRUE(Exists("limit.txt"));
    EXPECT_FALSE(Exists("limit.tmp"));
    EXPECT_FALSE(Exists("limit.mid"));
  } else {
    EXPECT_NE(std::string::npos, run.transcript.find(sizeLines + "データ配列処理中\r\n計算処理中\r\n")) << run.transcript;
    EXPECT_TRUE(run.transcript.ends_with("\r\n処理終了? \r\n"));
    const std::string mid = ReadFileBytes(Work("limit.mid"));
    EXPECT_EQ(static_cast<size_t>(c.rows), static_cast<size_t>(std::count(mid.begin(), mid.end(), '\n')));
    EXPECT_FALSE(Exists("limit.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowLimitTest,
                         ::testing::Values(LimitCase{"36.2502", 2200, false}, LimitCase{"36.2505", 2201, true}));

// ---- runs that stop with an error report ---------------------------------------------------

TEST_F(ConversionRunTest, EmptyWindowOverflowsTheRowCountAtLine157AfterTheRangeLines) {
  MakeCd(kEdgeWindowCd);
  const Run run = RunProgram("r:\n35.1\n35.0\n139.9\n139.8\nempty\n");
  EXPECT_EQ(1, run.status);
  // No sheet overlaps: the extent keeps its starting values and the mean
  // latitude is 0.
  EXPECT_TRUE(run.transcript.ends_with(kName + "empty\r\n" +
                                       "  533944  533945  533945  533946  533955\r\n"
                                       "データ範囲チェック\r\n"
                                       " 1000         -1000 \r\n"
                                       " 1000         -1000 \r\n"
                                       " 0             0 \r\n"
                                       " 69.566609607089             46.0672641598299 \r\n" +
                                       ErrorReport(157, 6)))
      << run.transcript;
  // The header alone, and an empty cell list; nothing is cleaned up.
  const std::string golden = ReadFileBytes(kGolden + "edge_window.MIF");
  EXPECT_EQ(golden.substr(0, golden.find("Region")) + "\x1a", ReadFileBytes(Work("empty.MIF")));
  EXPECT_EQ("\x1a", ReadFileBytes(Work("empty.txt")));
}

// A file the run creates exists already: the run stops at its open, leaves
// the file as it was, and keeps whatever it had written up to then.
struct ExistingFileCase {
  const char* extension;
  int line;
  std::vector<std::string> left;  // the files of the run afterwards
};

void PrintTo(const ExistingFileCase& c, std::ostream* out) { *out << c.extension; }

class ExistingFileTest : public ConversionRunTest, public ::testing::WithParamInterface<ExistingFileCase> {};

TEST_P(ExistingFileTest, StopsAtItsOpenWithError64AndLeavesItUntouched) {
  const ExistingFileCase& c = GetParam();
  MakeCd(kEdgeWindowCd);
  const std::string existing = std::string("base") + c.extension;
  WriteFileBytes(Work(existing), "kept\r\n");
  const Run run = RunProgram("r:\n" + kEdgeWindow + "base\n");
  EXPECT_EQ(1, run.status);
  EXPECT_TRUE(run.transcript.ends_with(ErrorReport(c.line, 64))) << run.transcript;
  EXPECT_EQ("kept\r\n", ReadFileBytes(Work(existing)));
  for (const char* extension : {".MIF", ".txt", ".tmp", ".mid"}) {
    const std::string name = std::string("base") + extension;
    const bool left = std::find(c.left.begin(), c.left.end(), extension) != c.left.end();
    EXPECT_EQ(left, Exists(name)) << name;
  }
  if (std::string(c.extension) != ".MIF") {
    EXPECT_EQ(c.line > 46, ReadFileBytes(Work("base.MIF")) == ReadFileBytes(kGolden + "edge_window.MIF"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExistingFileTest,
    ::testing::Values(ExistingFileCase{".MIF", 45, {".MIF"}}, ExistingFileCase{".txt", 46, {".MIF", ".txt"}},
                      ExistingFileCase{".tmp", 178, {".MIF", ".txt", ".tmp"}},
                      ExistingFileCase{".mid", 208, {".MIF", ".txt", ".tmp", ".mid"}}),
    [](const ::testing::TestParamInfo<ExistingFileCase>& info) { return std::string(info.param.extension + 1); });

// The CD is not where the drive text says, or a sheet file is missing or
// ends early: the open or read fails with its error at its line.
struct BrokenCdCase {
  const char* name;
  const char* drive;
  std::vector<std::string> cdOptions;
  const char* removedSheet;  // a sheet file taken off the CD, or ""
  int line;
  int code;
};

void PrintTo(const BrokenCdCase& c, std::ostream* out) { *out << c.name; }

class BrokenCdTest : public ConversionRunTest, public ::testing::WithParamInterface<BrokenCdCase> {};

TEST_P(BrokenCdTest, StopsWithTheFileError) {
  const BrokenCdCase& c = GetParam();
  MakeCd(c.cdOptions);
  if (*c.removedSheet) {
    ASSERT_TRUE(fs::remove(cd_ + "/data/5339/" + c.removedSheet + ".mem"));
  }
  const Run run = RunProgram(std::string(c.drive) + "\n" + kEdgeWindow + "base\n");
  EXPECT_EQ(1, run.status);
  EXPECT_TRUE(run.transcript.ends_with(ErrorReport(c.line, c.code))) << run.transcript;
  EXPECT_TRUE(Exists("base.MIF"));
  EXPECT_TRUE(Exists("base.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cds, BrokenCdTest,
    ::testing::Values(BrokenCdCase{"DriveNotMapped", "q:", {"--sheets", "533945"}, "", 64, 72},
                      BrokenCdCase{"SheetFileMissing", "r:", {"--sheets", "533945"}, "533945", 84, 63},
                      BrokenCdCase{"SheetFileEndsEarly", "r:", {"--sheets", "533945", "--truncate", "533945:150"}, "",
                                   88, 54}),
    [](const ::testing::TestParamInfo<BrokenCdCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dovrelt

// The console as a plain stream: the probe with piped input and output.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/fake_console_backend.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::ChildProcess;
using testing_support::FileLines;
using testing_support::ScratchFolder;
using testing_support::Sjis;
using testing_support::WaitForLine;

// Runs the console probe as a child process on piped input and output, then checks its exit
// status, its printed text and the lines it appended to a record file. Tests with fixed input go
// through RunProbe, which feeds everything and closes the input before collecting results. The
// signal tests drive the child directly, because they must see some output before they send the
// signal.
const std::string kProbe = std::string(DOVRELT_BINARY_DIR) + "/console_probe";

struct ProbeRun {
  int status;
  std::string output;
  std::vector<std::string> records;
};

// The record is read after Finish, once the probe has ended, and before the scratch folder leaves
// scope. Closing the input lets a read past its end record "gone" instead of waiting for more.
ProbeRun RunProbe(const std::vector<std::string>& steps, const std::string& input) {
  ScratchFolder folder;
  std::vector<std::string> argv = {kProbe, folder / "record"};
  argv.insert(argv.end(), steps.begin(), steps.end());
  ChildProcess probe(argv);
  probe.WriteInput(input);
  probe.CloseInput();
  ProbeRun run;
  run.status = probe.Finish(10000);
  run.output = probe.output;
  run.records = FileLines(folder / "record");
  return run;
}

TEST(PlainStream, ScriptedDialogueGivesTheTranscript) {
  // No steps selects the probe's built-in dialogue: two line reads, then a key wait that the
  // third, empty line satisfies.
  ProbeRun run = RunProbe({}, "r:\n0.5\n\n");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "国土地理院５０ｍメッシュ標高\r\n"
      "　→　傾斜（傾斜，方向，ラプラシアン）mapinfo　計算・変換\r\n"
      "ＣＤドライブ（ 例　r: ）r:\r\n"
      "切り出す範囲を指定してください\r\n"
      "緯度方向最大0.167(0.10程度)　経度方向最大0.25(0.15程度)を目安にしてください。\r\n"
      "ymax（緯度方向北側，十進数で）? 0.5\r\n"
      "\r\n"
      "任意のキーを押してください\r\n",
      run.output);
  EXPECT_EQ((std::vector<std::string>{"line:r:", "line:0.5", "key", "end"}), run.records);
}

struct InputCase {
  const char* name;
  std::string input;
  std::vector<std::string> records;
};

TEST(PlainStream, OneLinePerInputWhateverTheLineEnds) {
  // A final "y" without a line end still counts as a line, but after "x\n" nothing is left, so the
  // second read gives "gone" and no "end". The \x7f literal is split because a c right after it
  // would be read as another hex digit.
  const InputCase cases[] = {
      {"CrLf", "x\r\ny\r\n", {"line:x", "line:y", "end"}},
      {"CrAlone", "x\ry\r", {"line:x", "line:y", "end"}},
      {"EmptyLine", "\nz\n", {"line:", "line:z", "end"}},
      {"LastLineWithoutLineEnd", "x\ny", {"line:x", "line:y", "end"}},
      {"JapaneseAnswer", "日本\nz\n", {"line:" + Sjis("日本"), "line:z", "end"}},
      {"DeleteCharacterErases", "ab\x7f" "c\nz\n", {"line:ac", "line:z", "end"}},
      {"EndOfInputIsTheWindowClosing", "x\n", {"line:x", "gone"}},
      {"NoInputAtAll", "", {"gone"}},
  };
  for (const InputCase& c : cases) {
    ProbeRun run = RunProbe({"read:A? ", "read:B? "}, c.input);
    EXPECT_EQ(0, run.status) << c.name;
    EXPECT_EQ(c.records, run.records) << c.name;
  }
}

TEST(PlainStream, LongLineIsCutAtTheLineLimitAndTheNextLineSurvives) {
  // The probe reads at most 255 bytes a line, so the other 45 are dropped and must not turn up as
  // the second answer.
  ProbeRun run = RunProbe({"read:A? ", "read:B? "}, std::string(300, 'q') + "\nnext\n");
  EXPECT_EQ((std::vector<std::string>{"line:" + std::string(255, 'q'), "line:next", "end"}), run.records);
}

TEST(PlainStream, BreakSignalDuringInputRunsTheBreakProcedure) {
  ScratchFolder folder;
  ChildProcess probe({kProbe, folder / "record", "read:A? "});
  ASSERT_TRUE(probe.Started());
  probe.ReadOutputUntil("A? ", 10000);
  ASSERT_EQ("A? ", probe.output);
  probe.WriteInput("12");  // half a line: the reader waits for the rest
  ::kill(probe.Pid(), SIGINT);
  EXPECT_TRUE(WaitForLine(folder / "record", "break"));
  EXPECT_EQ(0, probe.Finish(10000));
  // No "line:12" and no "end": the break procedure exits from inside the read.
  EXPECT_EQ((std::vector<std::string>{"break"}), FileLines(folder / "record"));
}

TEST(PlainStream, BreakSignalDuringAComputationIsSeenByTheStatementHook) {
  ScratchFolder folder;
  ChildProcess probe({kProbe, folder / "record", "write:go", "pump:10000"});
  ASSERT_TRUE(probe.Started());
  probe.ReadOutputUntil("go", 10000);
  ::kill(probe.Pid(), SIGINT);
  EXPECT_EQ(0, probe.Finish(5000));
  // Pump takes the request itself and returns, so the break procedure does not run and main still
  // adds "end".
  EXPECT_EQ((std::vector<std::string>{"pump break", "end"}), FileLines(folder / "record"));
}

TEST(PlainStream, HangUpSignalClosesTheWindow) {
  ScratchFolder folder;
  ChildProcess probe({kProbe, folder / "record", "write:go", "pump:10000"});
  ASSERT_TRUE(probe.Started());
  probe.ReadOutputUntil("go", 10000);
  ::kill(probe.Pid(), SIGTERM);
  EXPECT_EQ(0, probe.Finish(5000));
  // Pump learns of SIGTERM through HandleWaitingMessages, called on every 11th statement, and
  // returns normally, so "end" follows here too.
  EXPECT_EQ((std::vector<std::string>{"pump quit", "end"}), FileLines(folder / "record"));
}

}  // namespace
}  // namespace dovrelt

// Buffered output: the size setting, bytes held until a point where the user
// could look at the file, and a full disk.
#include "io/output_buffering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/print_items.hpp"
#include "io/scripted_console.hpp"
#include "support/expect_raise.hpp"
#include "support/file_system_fakes.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "values/error_codes.hpp"
#include "values/string_value.hpp"

namespace dovrelt {
namespace {

using testing_support::FaultingFileSystem;
using testing_support::FileCall;
using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;
using testing_support::ScriptedConsole;
using Sep = ItemSeparator;

TEST(OutputBufferSize, AcceptedAndRefusedTexts) {
  struct Case {
    const char* text;
    std::optional<size_t> size;
  };
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"7", 7},
      {"4096", 4096},
      {"64k", 64 << 10},
      {"64K", 64 << 10},
      {"1m", 1 << 20},
      {"1M", 1 << 20},
      {"0M", 0},
      {"0001K", 1 << 10},
      {"1024M", size_t{1} << 30},  // the largest
      {"1048576K", size_t{1} << 30},
      {"1073741824", size_t{1} << 30},
      {"1073741825", std::nullopt},
      {"1025M", std::nullopt},
      {"1048577K", std::nullopt},
      {"99999999999", std::nullopt},  // would overflow a 32-bit count
      {"18446744073709551617", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"M", std::nullopt},
      {"1G", std::nullopt},
      {"1MB", std::nullopt},
      {"1KM", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5M", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.size, ParseOutputBufferSize(c.text)) << "'" << c.text << "'";
  }
}

// Twelve bytes per statement: ten digits and the line end.
constexpr char kItem[] = "0123456789";
constexpr size_t kItemBytes = 12;

class OutputBufferingTest : public FreshState {
 protected:
  void OpenBuffered(const char* name, uint16_t number, size_t size) {
    SetOutputBufferSize(size);
    OpenChannel(name, OpenMode::NewOutput, ShareRead, number, std::nullopt);
  }
  static void PrintItem(uint16_t number) {
    SelectFileOutput(number);
    EmitStringItem(kItem, Sep::EndOfStatement);
  }
  static std::string Items(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += std::string(kItem) + "\r\n";
    return all;
  }
  std::string File(const char* name) const { return ReadFileBytes(root_ + "/" + name); }

  ScratchFolder scratch_;
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
};

TEST_F(OutputBufferingTest, AFullBufferIsWrittenInOneWriteAndTheNewItemWaits) {
  OpenBuffered("a.txt", 1, 40);  // three items fit
  FaultingFileSystem files;
  for (int i = 0; i < 3; ++i) PrintItem(1);
  EXPECT_EQ("", File("a.txt"));
  PrintItem(1);  // does not fit: the three go first
  EXPECT_EQ(Items(3), File("a.txt"));
  EXPECT_EQ(1u, files.Calls(FileCall::Write));
  EXPECT_EQ(4 * kItemBytes, BoundSlot(1)->state->position);
  EXPECT_EQ(4 * kItemBytes, BoundSlot(1)->state->size);

  // An item larger than the whole buffer goes straight to the file, after
  // what waits.
  SelectFileOutput(1);
  EmitStringItem(std::string(50, 'x'), Sep::Adjacent);
  EXPECT_EQ(Items(4) + std::string(50, 'x'), File("a.txt"));
  PrintItem(1);
  EXPECT_EQ(Items(4) + std::string(50, 'x'), File("a.txt"));
  CloseChannels({1});
  EXPECT_EQ(Items(4) + std::string(50, 'x') + kItem + "\r\n\x1a", File("a.txt"));
}

TEST_F(OutputBufferingTest, EveryClosingWritesWhatWaitsBeforeTheMark) {
  OpenBuffered("a.txt", 1, 1 << 10);
  OpenChannel("b.txt", OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  OpenChannel("c.txt", OpenMode::NewOutput, ShareRead, 3, std::nullopt);
  for (uint16_t n : {1, 2, 3}) PrintItem(n);
  CloseChannels({2});  // only the channel closed
  EXPECT_EQ(Items(1) + "\x1a", File("b.txt"));
  EXPECT_EQ("", File("a.txt"));
  CloseAllChannels();
  EXPECT_EQ(Items(1) + "\x1a", File("a.txt"));
  EXPECT_EQ(Items(1) + "\x1a", File("c.txt"));

  // Appending to a file: the bytes go after what it held.
  OpenChannel("a.txt", OpenMode::AppendOutput, ShareDefault, 1, std::nullopt);
  PrintItem(1);
  EXPECT_EQ(Items(1) + "\x1a", File("a.txt"));
  CloseChannels(std::initializer_list<uint16_t>{});  // no numbers: all of them
  EXPECT_EQ(Items(2) + "\x1a", File("a.txt"));
}

TEST_F(OutputBufferingTest, EveryFileHoldsItsBytesWhileTheProgramWaitsForALine) {
  OpenBuffered("a.txt", 1, 1 << 10);
  OpenChannel("b.txt", OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  ScriptedConsole console;
  std::string seenA, seenB;
  console.onReadLine = [&] {
    seenA = File("a.txt");
    seenB = File("b.txt");
  };
  PrintItem(1);
  PrintItem(2);
  PrintItem(1);
  EXPECT_EQ("", File("a.txt"));
  // Both input statements; the second wait also sees what was written after
  // the first.
  int onB = 1;
  for (const InputStatement statement : {InputStatement::FieldList, InputStatement::LineInput}) {
    console.lines.push_back("r");
    StringVariable reply;
    SelectConsoleInput(statement, 2, "name");
    if (statement == InputStatement::LineInput) {
      ReadLineInto(reply);
    } else {
      ReadFieldList({reply});
    }
    EXPECT_EQ(Items(2), seenA);
    EXPECT_EQ(Items(onB), seenB);
    PrintItem(2);
    ++onB;
  }
}

// A second channel on the same file takes its size at the open: it must see
// the bytes the first one holds back.
TEST_F(OutputBufferingTest, OpeningAFileFirstWritesWhatOtherChannelsHold) {
  OpenBuffered("a.txt", 1, 1 << 10);
  PrintItem(1);
  OpenChannel("a.txt", OpenMode::SequentialInput, ShareDefault, 2, std::nullopt);
  StringVariable line;
  SelectFileInput(InputStatement::LineInput, 2);
  ReadLineInto(line);
  EXPECT_EQ(kItem, line.bytes());
}

// ---- once a second ---------------------------------------------------------------

std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point TestClock() { return g_now; }

// The pump writes what waits once the oldest byte has waited a second, not
// before; bytes buffered after a write start a new second.
TEST_F(OutputBufferingTest, ThePumpWritesWhatHasWaitedASecond) {
  using std::chrono::milliseconds;
  SetOutputClock(&TestClock);
  OpenBuffered("a.txt", 1, 1 << 10);
  g_now = {};
  PrintItem(1);
  g_now += milliseconds(600);
  PrintItem(1);
  g_now += milliseconds(399);
  FlushOutputWhenDue(0x1234);
  EXPECT_EQ("", File("a.txt"));
  g_now += milliseconds(1);
  FlushOutputWhenDue(0x1234);
  EXPECT_EQ(Items(2), File("a.txt"));
  PrintItem(1);
  g_now += milliseconds(999);
  FlushOutputWhenDue(0x1234);
  EXPECT_EQ(Items(2), File("a.txt"));
  g_now += milliseconds(1);
  FlushOutputWhenDue(0x1234);
  EXPECT_EQ(Items(3), File("a.txt"));
}

// On the steady clock the pump reads the clock only at every few pumps: a
// byte that has waited a second is written within a handful of them, and a
// fresh one is held however often the pump comes.
TEST_F(OutputBufferingTest, OnTheSteadyClockAFewPumpsWriteWhatHasWaitedASecond) {
  OpenBuffered("a.txt", 1, 1 << 10);
  PrintItem(1);
  for (int i = 0; i < 64; ++i) FlushOutputWhenDue(0x1234);
  EXPECT_EQ("", File("a.txt"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1010));
  for (int i = 0; i < 8; ++i) FlushOutputWhenDue(0x1234);
  EXPECT_EQ(Items(1), File("a.txt"));
}

// ---- a full disk -----------------------------------------------------------------

// The disk fills in the middle of the fifth item's bytes: both modes leave
// the same file and raise the disk-full error, the buffered one at the
// statement whose bytes went to the disk when it was full.
TEST_F(OutputBufferingTest, AFullDiskKeepsWhatWasWrittenInBothModes) {
  struct Case {
    size_t buffer;
    int failingItem;  // counted from 1
  } const cases[] = {{0, 5}, {kItemBytes, 6}, {2 * kItemBytes + 1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    std::filesystem::remove(root_ + "/full.txt");
    OpenBuffered("full.txt", 1, c.buffer);
    FaultingFileSystem files;
    files.LimitRoom(4 * kItemBytes + 4);
    int failed = 0;
    for (int item = 1; item <= 8 && failed == 0; ++item) {
      try {
        PrintItem(1);
      } catch (const RaisedError& e) {
        EXPECT_EQ(67, e.code());
        EXPECT_EQ(0x5703u, e.location());
        failed = item;
      }
    }
    EXPECT_EQ(c.failingItem, failed);
    const FileState& state = *BoundSlot(1)->state;
    EXPECT_EQ(4 * kItemBytes + 4, state.position);
    EXPECT_EQ(4 * kItemBytes + 4, state.size);
    EXPECT_EQ(0u, state.pendingLength);
    CloseAllChannels();  // the mark does not fit either
    EXPECT_EQ(Items(4) + "0123", File("full.txt"));
  }
}

// The bytes that wait reach the disk at a prompt or an explicit close: a
// full disk there raises at that statement and keeps what fitted (a closing
// statement still closes the file, with its mark if it fits).
TEST_F(OutputBufferingTest, AFullDiskFoundWhenWaitingBytesAreWritten) {
  struct Case {
    const char* what;
    uint32_t location;
  } const cases[] = {{"prompt", 0x4E02}, {"close", kCloseWriteFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root_ + "/full.txt");
    OpenBuffered("full.txt", 1, 1 << 10);
    for (int i = 0; i < 3; ++i) PrintItem(1);
    FaultingFileSystem files;
    files.LimitRoom(kItemBytes + 2);
    ScriptedConsole console;
    console.lines.push_back("r");
    if (std::string(c.what) == "prompt") {
      StringVariable reply;
      SelectConsoleInput(InputStatement::FieldList, 2, "name");
      EXPECT_RAISES(error_code::kDiskFull, c.location, ReadFieldList({reply}));
      EXPECT_EQ("", console.Transcript());  // the files are written before the prompt shows
      EXPECT_EQ(1u, console.lines.size());
    } else {
      EXPECT_RAISES(error_code::kDiskFull, c.location, CloseChannels({1}));
      EXPECT_EQ(nullptr, BoundSlot(1));
    }
    if (BoundSlot(1) != nullptr) {
      EXPECT_EQ(kItemBytes + 2, BoundSlot(1)->state->position);
    }
    CloseAllChannels();
    EXPECT_EQ(Items(1) + "01", File("full.txt"));
  }
}

// A fatal signal in the middle of a flush: the signal path writes what the
// flush had not written yet, from where it had got to, and the file holds
// every byte once and in order. The file system runs the signal path right
// after the chosen write of the flush went out (the handler interrupting the
// flush); what the file holds then is what a process ended by the signal
// leaves.
std::string g_fileAtTheSignal;
std::string g_signalledFile;

void SignalInTheFlush() {
  WritePendingOutputFromSignal();
  g_fileAtTheSignal = ReadFileBytes(g_signalledFile);
}

TEST_F(OutputBufferingTest, AFlushCutShortByAFatalSignalIsFinishedByTheSignalPath) {
  // 200,000 bytes pending: the flush writes them in four pieces.
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += std::to_string(100000000 + i).substr(0, 8) + "\r\n";
  for (unsigned write : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(write);
    std::filesystem::remove(root_ + "/cut.txt");
    g_signalledFile = root_ + "/cut.txt";
    OpenBuffered("cut.txt", 1, 1 << 20);
    SelectFileOutput(1);
    EmitStringItem(bytes, Sep::Adjacent);
    EXPECT_EQ("", File("cut.txt"));
    {
      FaultingFileSystem files;
      files.AfterWrite(write, &SignalInTheFlush);
      g_fileAtTheSignal.clear();
      FlushAllOutputQuietly();
    }
    EXPECT_EQ(bytes.size(), g_fileAtTheSignal.size());
    EXPECT_TRUE(bytes == g_fileAtTheSignal);
    CloseAllChannels();
  }
}

}  // namespace
}  // namespace dovrelt

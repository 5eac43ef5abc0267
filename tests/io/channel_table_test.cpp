// Open, close and delete of numbered channels, and the operating system's
// failures as the channels see them (through a file system that fails where
// it is told), the same on every platform.
#include "io/channel_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/map_os_error.hpp"
#include "support/expect_raise.hpp"
#include "support/file_system_fakes.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "values/error_codes.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

using testing_support::FaultingFileSystem;
using testing_support::FileCall;
using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// Runs open, close and delete against real files in a scratch folder and checks what each call
// leaves behind: the raised code and location, the slot bound to the number, and the bytes on
// disk. Many tests walk a table of cases in one loop, so state carries over from row to row, and a
// refused open must leave its number and name free for the next. The later tests put a
// fault-injecting file system in place for a scope, plan one failure, and then compare its call
// counts with what the statement should have opened, closed or deleted.
constexpr OpenMode kInput = OpenMode::SequentialInput;
constexpr OpenMode kNew = OpenMode::NewOutput;

// The members depend on each other in the order they are declared: the folder must exist before
// its path is resolved, and the path before it becomes the current directory. They are destroyed
// in reverse, so the directory holder goes before the folder does. Keep that order when adding
// members.
class ChannelTest : public FreshState {
 protected:
  // The body runs after the members below are initialised, so root_ can be used here. in.txt is
  // six bytes and has no end mark, which lets the close test show that reading adds none.
  ChannelTest() {
    std::filesystem::create_directories(root_ + "/d");
    WriteFileBytes(root_ + "/in.txt", "data\r\n");
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // Whether the channel's full name is the file `name` of the folder, as
  // the system spells it.
  bool NamesFile(uint16_t number, const std::string& name) const {
    // Compares the files themselves, not the spelling, so a full path that differs in case or
    // separators still matches. With the error code passed in, a missing file gives false instead
    // of an exception. The number must be bound, since the slot is dereferenced unchecked.
    std::error_code ignored;
    return std::filesystem::equivalent(BoundSlot(number)->fullPath, Path(name), ignored);
  }

  ScratchFolder scratch_;
  // Made canonical, hence absolute, so paths built from it keep working once the current directory
  // changes.
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  // Lets the tests open plain relative names such as "in.txt" while they inspect the same files
  // through absolute paths.
  ScopedCurrentDirectory cwd_{root_};
};

TEST_F(ChannelTest, OpenFailuresInTheirOrder) {
  WriteFileBytes(root_ + "/exists.txt", "x");
  // Stays open for the whole table: the rows with number 9 need it for 0x2003, and the last row
  // needs its sharing to be denied.
  OpenChannel("in.txt", kInput, ShareRead, 9, std::nullopt);
  struct Case {
    std::string name;
    // Mode and share are plain numbers, so that a row can pass a value such as mode 12, which is
    // refused at 0x2007.
    uint16_t mode;
    uint16_t share;
    uint16_t number;
    // Empty means the statement gave no length. A length can also stand in the name, and the two
    // are refused at different places: 2049 as an argument at 0x200A, "a.rec(2049)" at 0x2008.
    std::optional<uint16_t> recordLength;
    uint16_t code;
    // Tells apart checks that raise the same code: a bad file mode can come from 0x2004 to 0x2009,
    // so the code alone would not show which check refused.
    uint32_t location;
  };
  // Its row is wrong in three ways at once: the name has 261 characters, the number is 0, and a
  // length is given for a mode that takes none. Getting 0x2001 proves the order of the checks.
  const std::string tooLong(261, 'a');
  const std::vector<Case> cases = {
      {tooLong, 2, 0, 0, 5000, error_code::kBadFileName, 0x2001},  // the name is checked before anything else
      {"a.txt", 2, 0, 0, std::nullopt, error_code::kBadFileNumber, 0x2002},
      {"a.txt", 2, 0, 256, std::nullopt, error_code::kBadFileNumber, 0x2002},
      {"a.txt", 2, 0, 9, std::nullopt, error_code::kFileAlreadyOpen, 0x2003},
      {"in.txt", 1, 0, 9, std::nullopt, error_code::kFileAlreadyOpen, 0x2003},  // also for the very file that is open
      {"a.rec", 0, 1, 1, std::nullopt, error_code::kBadFileMode, 0x2004},
      {"a.txt", 1, 2, 1, std::nullopt, error_code::kBadFileMode, 0x2005},
      {"a.txt", 2, 2, 1, std::nullopt, error_code::kBadFileMode, 0x2006},
      {"a.txt", 3, 3, 1, std::nullopt, error_code::kBadFileMode, 0x2006},
      {"a.txt", 11, 2, 1, std::nullopt, error_code::kBadFileMode, 0x2006},
      {"a.txt", 12, 0, 1, std::nullopt, error_code::kBadFileMode, 0x2007},
      {"a.txt", 2, 0, 1, 128, error_code::kBadFileMode, 0x2009},
      {"a.bin", 8, 0, 1, 128, error_code::kBadFileMode, 0x2009},
      {"a.rec", 4, 0, 1, 0, error_code::kBadArgument, 0x200A},
      {"a.rec", 4, 0, 1, 2049, error_code::kBadArgument, 0x200A},
      {"", 2, 0, 1, std::nullopt, error_code::kBadFileName, 0x2008},
      {"(12)", 4, 0, 1, std::nullopt, error_code::kBadFileName, 0x2008},  // nothing left once the length is split off
      {"a?.txt", 2, 0, 1, std::nullopt, error_code::kBadFileName, 0x2008},
      {"*.txt", 2, 0, 1, std::nullopt, error_code::kBadFileName, 0x2008},
      {"26:\\x.txt", 2, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"ab:\\x.txt", 2, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {":x.txt", 2, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"99999:x", 2, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"a.rec(0)", 4, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"a.rec(2049)", 4, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"a.rec(x)", 6, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"a.rec)", 5, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"a(1(2))", 7, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},
      {"COM1:(9600", 1, 0, 1, std::nullopt, error_code::kBadArgument, 0x2008},  // not the device, and "COM1" is no drive
      {"KYBD:", 2, 0, 1, std::nullopt, error_code::kBadFileMode, 0x2008},
      {"scrn:", 1, 0, 1, std::nullopt, error_code::kBadFileMode, 0x2008},
      {"LPT2:", 3, 0, 1, std::nullopt, error_code::kBadFileMode, 0x2008},
      {"missing.txt", 1, 0, 1, std::nullopt, error_code::kFileNotFound, 0x2008},
      {"nodir\\x.txt", 2, 0, 1, std::nullopt, error_code::kFileNotFound, 0x2008},
      {"exists.txt", 2, 0, 1, std::nullopt, error_code::kFileExists, 0x2008},
      {"EXISTS.TXT", 9, 0, 1, std::nullopt, error_code::kFileExists, 0x2008},
      {"in.txt", 3, 0, 1, std::nullopt, error_code::kAccessDenied, 0x2008},  // #9 reads it and lets others only read
  };
  for (const Case& c : cases) {
    EXPECT_RAISES(c.code, c.location,
                  OpenChannel(c.name, static_cast<OpenMode>(c.mode), c.share, c.number, c.recordLength))
        << "name '" << c.name << "' mode " << c.mode;
    // Numbers 0 and 256 are out of range and 9 is rightly bound, so they are left out. The rest
    // matter because the rows reuse number 1: one left bound would make the next row fail with
    // 0x2003 instead of its own error.
    if (c.number >= 1 && c.number <= 255 && c.number != 9) {
      EXPECT_EQ(nullptr, BoundSlot(c.number)) << c.name;
    }
  }
  // Modes 2 and 9 were both refused on this file, the second under another case, and neither may
  // have emptied it first.
  EXPECT_EQ("x", ReadFileBytes(root_ + "/exists.txt"));
  // Refused opens must not leave an empty file behind, even where the name itself was good and
  // only the share, mode or length was wrong.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/a.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/a.rec"));
}

TEST_F(ChannelTest, ModesGiveTheirKindsAndSlots) {
  struct Case {
    std::string name;
    OpenMode mode;
    ChannelKind kind;
    // 256 is what a record mode gets when neither the name nor the argument gives a length;
    // "r4(128)" takes 128 from the name, and the other kinds hold 0.
    uint16_t recordLength;
  };
  // Made beforehand for modes that read or update. Apart from in.txt, the other names do not exist
  // yet, so their rows also show that those modes create the file.
  WriteFileBytes(root_ + "/r4", "");
  WriteFileBytes(root_ + "/r7", "");
  WriteFileBytes(root_ + "/b8", "");
  const std::vector<Case> cases = {
      {"in.txt", OpenMode::SequentialInput, ChannelKind::InputFile, 0},
      {"o2", OpenMode::NewOutput, ChannelKind::OutputFile, 0},
      {"a3", OpenMode::AppendOutput, ChannelKind::AppendFile, 0},
      {"r0", OpenMode::DefaultRecordMode, ChannelKind::RecordFile, 256},
      {"r4(128)", OpenMode::RecordRead, ChannelKind::RecordFile, 128},
      {"r5", OpenMode::RecordWrite, ChannelKind::RecordFile, 256},
      {"r6", OpenMode::RecordReadWrite, ChannelKind::RecordFile, 256},
      {"r7", OpenMode::RecordUpdate, ChannelKind::RecordFile, 256},
      {"b8", OpenMode::BinaryRead, ChannelKind::BinaryReadFile, 0},
      {"b9", OpenMode::BinaryNewWrite, ChannelKind::BinaryWriteFile, 0},
      {"b10", OpenMode::BinaryReadWrite, ChannelKind::BinaryReadWriteFile, 0},
      {"o11", OpenMode::ReplaceOutput, ChannelKind::OutputFile, 0},
  };
  // Counts up in step with the file slots, which lets the loop work out the expected slot from the
  // number. This holds only while nothing is closed between rows.
  uint16_t number = 1;
  for (const Case& c : cases) {
    OpenChannel(c.name, c.mode, ShareDefault, number, std::nullopt);
    ChannelSlot* slot = BoundSlot(number);
    ASSERT_NE(nullptr, slot) << c.name;
    // Device slots come first in the table and file slots follow, so the fifth file opened, number
    // 5, sits at kDeviceSlotCount + 4.
    EXPECT_EQ(&ChannelSlotAt(kDeviceSlotCount + number - 1), slot) << "the lowest free file slot";
    EXPECT_EQ(c.kind, slot->kind) << c.name;
    EXPECT_EQ(c.recordLength, slot->state->recordLength) << c.name;
    EXPECT_EQ(0u, slot->state->position);
    ++number;
  }
  // Number 5 was opened as "r4(128)", so the length must have been cut off before the file was
  // looked up.
  EXPECT_TRUE(NamesFile(5, "r4"));
  // Freed slots are taken again from the lowest.
  CloseChannels({2});
  // Number 2 held the second file slot. Number 200 now gets it, which shows that the slot depends
  // on what is free and not on the channel number.
  OpenChannel("again", kNew, ShareDefault, 200, std::nullopt);
  EXPECT_EQ(&ChannelSlotAt(kDeviceSlotCount + 1), BoundSlot(200));
}

TEST_F(ChannelTest, DeviceNamesBindDeviceSlots) {
  struct Case {
    std::string name;
    OpenMode mode;
    size_t slot;
  };
  // The rows fit LPTn at slot 2 + n and COMn at slot 10 + n: LPT3 is 5, COM0 is 10. Case does not
  // matter, and settings in brackets after the colon do not change the slot.
  const std::vector<Case> cases = {
      {"kybd:", OpenMode::SequentialInput, 0},
      {"SCRN:", OpenMode::NewOutput, 1},
      {"Lpt3:", OpenMode::NewOutput, 5},
      {"LPT1:(80)", OpenMode::NewOutput, 3},
      {"com0:", OpenMode::BinaryReadWrite, 10},
      {"COM1:(9600,N,8,1)", OpenMode::SequentialInput, 11},
  };
  // Starting at 10 makes the "SCRN:" row number 11, the one closed further down.
  uint16_t number = 10;
  for (const Case& c : cases) {
    OpenChannel(c.name, c.mode, ShareDefault, number, std::nullopt);
    EXPECT_EQ(&ChannelSlotAt(c.slot), BoundSlot(number)) << c.name;
    ++number;
  }
  // Two numbers may share a device; closing one leaves the other.
  OpenChannel("SCRN:", kNew, ShareDefault, 30, std::nullopt);
  CloseChannels({11});
  EXPECT_EQ(nullptr, BoundSlot(11));
  // Both numbers point at one slot, so closing 11 must drop that number's binding without clearing
  // the slot that 30 still uses.
  EXPECT_EQ(&ChannelSlotAt(1), BoundSlot(30));
  EXPECT_STREQ("SCRN:", ChannelSlotAt(1).deviceName);
}

TEST_F(ChannelTest, ExistingOutputFileIsRefusedAndUnchangedReplaceEmptiesIt) {
  WriteFileBytes(Path("old.MIF"), "previous run");
  EXPECT_RAISES(error_code::kFileExists, 0x2008, OpenChannel("old.MIF", kNew, ShareRead, 2, std::nullopt));
  EXPECT_EQ("previous run", ReadFileBytes(Path("old.MIF")));
  // Reuses number 2, which works only if the refused open above left it unbound.
  OpenChannel("old.MIF", OpenMode::ReplaceOutput, ShareDefault, 2, std::nullopt);
  // Read while the channel is still open, so the old content goes at the open and not at the
  // close.
  EXPECT_EQ("", ReadFileBytes(Path("old.MIF")));
}

TEST_F(ChannelTest, CloseWritesOneMarkAndSkipsUnboundNumbers) {
  OpenChannel("a.txt", kNew, ShareRead, 1, std::nullopt);
  OpenChannel("b.txt", OpenMode::AppendOutput, ShareDefault, 2, std::nullopt);
  OpenChannel("c.bin", OpenMode::BinaryNewWrite, ShareDefault, 3, std::nullopt);
  OpenChannel("in.txt", kInput, ShareDefault, 4, std::nullopt);
  // Number 7 is bound to nothing and stands at both ends of the list, so skipping it must neither
  // raise nor stop the numbers after it from being closed.
  CloseChannels({7, 1, 2, 3, 4, 7});
  // Closing a text output or append channel writes the single byte 0x1A. The binary and input
  // files below must get none.
  EXPECT_EQ("\x1a", ReadFileBytes(Path("a.txt")));
  EXPECT_EQ("\x1a", ReadFileBytes(Path("b.txt")));
  EXPECT_EQ("", ReadFileBytes(Path("c.bin")));
  EXPECT_EQ("data\r\n", ReadFileBytes(Path("in.txt")));
  for (uint16_t n : {1, 2, 3, 4}) EXPECT_EQ(nullptr, BoundSlot(n));
  // Closed numbers can be bound again, also to other files.
  OpenChannel("a.txt", OpenMode::AppendOutput, ShareDefault, 1, std::nullopt);
  // On disk a.txt is one byte long, the mark alone, yet the channel counts a size of 0.
  EXPECT_EQ(0u, BoundSlot(1)->state->size);  // the old mark is going to be overwritten
}

TEST_F(ChannelTest, CloseRefusesNumbersOutOfRangeInListOrder) {
  OpenChannel("a.txt", kNew, ShareRead, 1, std::nullopt);
  OpenChannel("b.txt", kNew, ShareRead, 2, std::nullopt);
  // The list is worked through one number at a time, not checked beforehand: 1 is closed, 0
  // raises, and 2 is never reached and stays open.
  EXPECT_RAISES(error_code::kBadFileNumber, 0x1E01, CloseChannels({1, 0, 2}));
  EXPECT_EQ(nullptr, BoundSlot(1));
  EXPECT_NE(nullptr, BoundSlot(2));
  EXPECT_RAISES(error_code::kBadFileNumber, 0x1E01, CloseChannels({256}));
}

TEST_F(ChannelTest, CloseAllClosesEveryNumber) {
  // 255 and 1 are the ends of the valid range, so a loop that stops one short would leave a
  // channel bound.
  OpenChannel("a.txt", kNew, ShareRead, 255, std::nullopt);
  OpenChannel("b.txt", kNew, ShareRead, 1, std::nullopt);
  OpenChannel("KYBD:", kInput, ShareDefault, 3, std::nullopt);
  CloseChannels(std::span<const uint16_t>());  // an empty list closes all
  for (uint16_t n : {1, 3, 255}) EXPECT_EQ(nullptr, BoundSlot(n));
  EXPECT_EQ("\x1a", ReadFileBytes(Path("a.txt")));
  EXPECT_EQ("\x1a", ReadFileBytes(Path("b.txt")));
}

TEST_F(ChannelTest, DeleteChecks) {
  std::filesystem::create_directories(Path("sub"));
  WriteFileBytes(Path("data.txt"), "x");
  OpenChannel("data.txt", kInput, ShareDefault, 1, std::nullopt);
  EXPECT_RAISES(error_code::kBadFileName, 0x8601, DeleteNamedFile(std::string(261, 'a')));
  // A device name that an open would accept is a bad file name for a delete.
  EXPECT_RAISES(error_code::kBadFileName, 0x8602, DeleteNamedFile("Com2:"));
  EXPECT_RAISES(error_code::kFileNotFound, 0x8603, DeleteNamedFile("gone.txt"));
  // A folder counts as not found, so a delete cannot remove one.
  EXPECT_RAISES(error_code::kFileNotFound, 0x8603, DeleteNamedFile("sub"));
  // This and the next three lines name the same open file by its plain name, in another case,
  // through a folder and back, and by its absolute path. Comparing names as typed would miss the
  // last three.
  EXPECT_RAISES(error_code::kFileAlreadyOpen, 0x8604, DeleteNamedFile("data.txt"));
  EXPECT_RAISES(error_code::kFileAlreadyOpen, 0x8604, DeleteNamedFile("DATA.TXT"));
  EXPECT_RAISES(error_code::kFileAlreadyOpen, 0x8604, DeleteNamedFile("sub\\..\\data.txt"));
  EXPECT_RAISES(error_code::kFileAlreadyOpen, 0x8604, DeleteNamedFile(root_ + "/Data.txt"));
  EXPECT_TRUE(std::filesystem::exists(Path("data.txt")));
  CloseChannels({1});
  DeleteNamedFile("sub/../Data.TXT");
  EXPECT_FALSE(std::filesystem::exists(Path("data.txt")));
}

TEST_F(ChannelTest, StatementsTakeTheNameFromTheStringStack) {
  // Taken before the first name is pushed, as the baseline for the leak check at the end of the
  // test.
  const size_t blocks = CurrentStringSpaceCounts().blocksInUse;
  PushStringConstant("s.txt");
  // This overload has no name argument and takes the name from the top of the string stack, so
  // each call needs one push before it.
  OpenChannel(kNew, ShareRead, 1, std::nullopt);
  EXPECT_TRUE(NamesFile(1, "s.txt"));
  PushStringConstant("s.txt");
  EXPECT_RAISES(error_code::kFileAlreadyOpen, 0x2003, OpenChannel(kNew, ShareRead, 1, std::nullopt));
  PushStringConstant("S.TXT");
  EXPECT_RAISES(error_code::kFileAlreadyOpen, 0x8604, DeleteNamedFile());
  CloseChannels({1});
  PushStringConstant("s.txt");
  DeleteNamedFile();
  EXPECT_FALSE(std::filesystem::exists(Path("s.txt")));
  PushStringConstant("s.txt");
  EXPECT_RAISES(error_code::kFileNotFound, 0x8603, DeleteNamedFile());
  // Every name was taken and given back, also where the statement raised.
  EXPECT_EQ(0u, StringStackDepth());
  // Five names were pushed, three of them for statements that raised. A raise that skipped giving
  // its string back would leave this count above the baseline.
  EXPECT_EQ(blocks, CurrentStringSpaceCounts().blocksInUse);
}

// What the system refuses is translated, and its own number is the run's
// last API error.
TEST_F(ChannelTest, DeleteRefusedByTheSystemIsTranslated) {
  WriteFileBytes(Path("ro.txt"), "x");
  FaultingFileSystem files;
  files.FailAt(FileCall::Delete, 1, OsErrorKind::WriteProtected);
  // 0x8605 lies past the delete's own checks, 0x8601 to 0x8604: the file exists and is not open,
  // so the refusal comes from the system call.
  EXPECT_RAISES(error_code::kWriteProtected, 0x8605, DeleteNamedFile("ro.txt"));
  EXPECT_EQ(static_cast<uint32_t>(files.LastError()), LastApiError());
  EXPECT_TRUE(std::filesystem::exists(Path("ro.txt")));
}

// A failed create leaves no file, whichever step of the open failed, and a
// device fault is a read fault only where a file is read.
TEST_F(ChannelTest, InputOutputFaultsOfOpenAndDelete) {
  struct Case {
    const char* what;
    FileCall call;
    // Counts calls of that one kind from 1, so 1 makes the first such call fail.
    unsigned nth;
    OsErrorKind kind;
    OpenMode mode;
    uint16_t code;
  };
  const Case cases[] = {
      {"the name", FileCall::FullPath, 1, OsErrorKind::InvalidName, kNew, error_code::kBadFileName},
      {"the create", FileCall::Open, 1, OsErrorKind::DiskFull, kNew, error_code::kDiskFull},
      {"the size after the create", FileCall::Size, 1, OsErrorKind::DiskFull, kNew, error_code::kDiskFull},
      {"the size of a binary file", FileCall::Size, 1, OsErrorKind::DiskFull, OpenMode::BinaryNewWrite,
       error_code::kDiskFull},
      {"the open of an input file", FileCall::Open, 1, OsErrorKind::DeviceFault, kInput, error_code::kReadPastEnd},
      {"the size of an input file", FileCall::Size, 1, OsErrorKind::DeviceFault, kInput, error_code::kReadPastEnd},
      {"the sharing of an input file", FileCall::Open, 1, OsErrorKind::SharingViolation, kInput,
       error_code::kAccessDenied},
      {"too many files", FileCall::Open, 1, OsErrorKind::TooManyOpenFiles, kNew, error_code::kTooManyFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows that create share new.txt. If one failed create left it behind, the next would
    // raise kFileExists instead of its own error.
    const std::string name = c.mode == kInput ? "in.txt" : "new.txt";
    // A new one for each row, so that call counts and the planned failure do not carry over. The
    // counts are compared below, less one when Open itself fails, since a failed open returns
    // nothing to close.
    FaultingFileSystem files;
    files.FailAt(c.call, c.nth, c.kind);
    EXPECT_RAISES(c.code, 0x2008, OpenChannel(name, c.mode, ShareDefault, 1, std::nullopt));
    EXPECT_EQ(nullptr, BoundSlot(1));
    // When the size fails, the file has already been created, so the open has to delete it again;
    // in.txt was there before and must survive.
    EXPECT_EQ(c.mode == kInput, std::filesystem::exists(Path(name)));
    // Whatever the open got from the system it gave back.
    EXPECT_EQ(files.Calls(FileCall::Open) - (c.call == FileCall::Open ? 1 : 0), files.Calls(FileCall::Close));
  }
  // The exclusive create removes only what it made: a file that was there
  // stays when the create is refused.
  WriteFileBytes(Path("old.MIF"), "previous run");
  {
    FaultingFileSystem files;
    // The refusal must come before this planned failure matters: the result is kFileExists, not
    // kDiskFull.
    files.FailAt(FileCall::Size, 1, OsErrorKind::DiskFull);
    EXPECT_RAISES(error_code::kFileExists, 0x2008, OpenChannel("old.MIF", kNew, ShareDefault, 1, std::nullopt));
    // Clean-up after a failed open may delete only once the create has succeeded; otherwise it
    // would destroy the user's earlier file.
    EXPECT_EQ(0u, files.Calls(FileCall::Delete));
  }
  EXPECT_EQ("previous run", ReadFileBytes(Path("old.MIF")));
  {
    FaultingFileSystem files;
    files.FailAt(FileCall::Delete, 1, OsErrorKind::DiskFull);
    EXPECT_RAISES(error_code::kDiskFull, 0x8605, DeleteNamedFile("old.MIF"));
  }
  EXPECT_EQ("previous run", ReadFileBytes(Path("old.MIF")));
}

// A file closed without its mark is a write fault of the closing
// statement, reported after every listed number is closed; the closing at
// the end of the run reports nothing.
TEST_F(ChannelTest, CloseReportsAMissingMark) {
  OpenChannel("a.txt", kNew, ShareRead, 1, std::nullopt);
  OpenChannel("b.txt", kNew, ShareRead, 2, std::nullopt);
  {
    FaultingFileSystem files;
    files.FailAt(FileCall::Write, 1, OsErrorKind::DiskFull, true);
    // 0x1E02 marks a failed write while closing, unlike 0x1E01 for a number out of range. Number 2
    // is still closed although the mark of number 1 failed, hence two Close calls.
    EXPECT_RAISES(error_code::kDiskFull, 0x1E02, CloseChannels({1, 2}));
    EXPECT_EQ(2u, files.Calls(FileCall::Close));
  }
  EXPECT_EQ(nullptr, BoundSlot(1));
  EXPECT_EQ(nullptr, BoundSlot(2));
  EXPECT_EQ("", ReadFileBytes(Path("a.txt")));
  EXPECT_EQ("", ReadFileBytes(Path("b.txt")));
  // Opened before the failing file system is in place, so that the fault hits only the close.
  OpenChannel("c.txt", kNew, ShareRead, 3, std::nullopt);
  FaultingFileSystem files;
  files.FailAt(FileCall::Write, 1, OsErrorKind::DiskFull);
  // Meets the same write fault as above but must return normally, with the number unbound and the
  // file closed once.
  CloseAllChannels();
  EXPECT_EQ(nullptr, BoundSlot(3));
  EXPECT_EQ(1u, files.Calls(FileCall::Close));
}

}  // namespace
}  // namespace dovrelt

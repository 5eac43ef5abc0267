// Output statements: what reaches the file byte for byte, the layout of
// items on file and console lines, one write per item, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/output_layout.hpp"
#include "io/output_target.hpp"
#include "io/picture_statement.hpp"
#include "io/picture_targets.hpp"
#include "io/print_items.hpp"
#include "support/expect_raise.hpp"
#include "support/file_system_fakes.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "io/scripted_console.hpp"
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
using testing_support::ScriptedConsole;
using testing_support::WriteFileBytes;

// Locations that OnFile's failures must carry: kRange for a number refused outright, kUnbound for
// one with no channel behind it. OnFile passes no locations, so both have to agree with the
// default arguments of SelectFileOutput.
constexpr uint32_t kRange = 0x5301;
constexpr uint32_t kUnbound = 0x5302;
using Sep = ItemSeparator;

// Tests open files by bare name through cwd_ and read them back by absolute path through Path.
// Members are built in declaration order and destroyed in reverse, so the folder exists before
// root_ is computed and cwd_ is gone before scratch_.
class OutputTest : public FreshState {
 protected:
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  static void OnFile(uint16_t number) { SelectFileOutput(number); }

  ScratchFolder scratch_;
  // std::filesystem::canonical fails on a path that does not exist, so scratch_ has to stay
  // declared above this member.
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
};

// ---- what reaches the disk -----------------------------------------------------

TEST_F(OutputTest, LinesEndInCrLfAndTheFileInOneMark) {
  OpenChannel("a.txt", OpenMode::NewOutput, ShareRead, 1, std::nullopt);
  OnFile(1);
  EmitStringItem("A", Sep::EndOfStatement);
  CloseChannels({1});
  EXPECT_EQ("A\r\n\x1a", ReadFileBytes(Path("a.txt")));

  // The file now holds four bytes, the last being the mark. Appending has to write over that mark:
  // left in place, it would stand between the two lines instead of once at the end.
  OpenChannel("a.txt", OpenMode::AppendOutput, ShareDefault, 1, std::nullopt);
  OnFile(1);
  EmitStringItem("B", Sep::EndOfStatement);
  CloseChannels({1});
  EXPECT_EQ("A\r\nB\r\n\x1a", ReadFileBytes(Path("a.txt")));

  OpenChannel("empty.txt", OpenMode::NewOutput, ShareRead, 1, std::nullopt);
  OnFile(1);
  // A statement without items still ends its line, so the file holds CR LF before the mark rather
  // than the mark alone.
  EmitEmptyStatement();
  CloseChannels({1});
  EXPECT_EQ("\r\n\x1a", ReadFileBytes(Path("empty.txt")));
}

TEST_F(OutputTest, AppendKeepsAFileWithoutMarkWhole) {
  // The last byte here is a line feed, not a mark. Append may drop the final byte only when it is
  // a mark, otherwise this line end would be cut.
  WriteFileBytes(Path("plain.txt"), "x\r\n");
  OpenChannel("plain.txt", OpenMode::AppendOutput, ShareDefault, 1, std::nullopt);
  OnFile(1);
  EmitStringItem("y", Sep::EndOfStatement);
  CloseChannels({1});
  EXPECT_EQ("x\r\ny\r\n\x1a", ReadFileBytes(Path("plain.txt")));
}

TEST_F(OutputTest, ItemsOfSeveralStatementsShareALine) {
  OpenChannel("index.tmp", OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  // The column belongs to the channel's state, not to the selection, which is why selecting number
  // 2 again between items does not restart the line. The reference is used only while the channel
  // is open.
  const FileState& state = *BoundSlot(2)->state;
  OnFile(2);
  EmitNumberItem(NumericKind::Int16, 12, Sep::Adjacent);
  EXPECT_EQ(4, state.outputColumn);
  OnFile(2);
  EmitStringItem(",", Sep::Adjacent);
  EXPECT_EQ(5, state.outputColumn);
  OnFile(2);
  EmitNumberItem(NumericKind::Int16, 34, Sep::EndOfStatement);
  EXPECT_EQ(0, state.outputColumn);
  // Four bytes for " 12 ", one for the comma, four for " 34 " and two for the line end make 11.
  // The end mark is not counted yet because it is written on closing.
  EXPECT_EQ(11u, state.size);
  CloseChannels({2});
  EXPECT_EQ(" 12 , 34 \r\n\x1a", ReadFileBytes(Path("index.tmp")));
}

TEST_F(OutputTest, NumberKindsAndZones) {
  OpenChannel("n.txt", OpenMode::NewOutput, ShareRead, 1, std::nullopt);
  OnFile(1);
  // 123.4f widened is roughly 123.4000015, so the expected " 123.4 " depends on the digits being
  // chosen by the Single kind and not by the wider value passed in.
  EmitNumberItem(NumericKind::Single, 123.4f, Sep::Adjacent);
  EmitStringItem(",", Sep::Adjacent);
  EmitNumberItem(NumericKind::Double, 139.75L, Sep::NextZone);
  // A minus sign takes the place of the leading space that positive numbers get; the trailing
  // space stays.
  EmitNumberItem(NumericKind::Int32, -2147483648.0L, Sep::EndOfStatement);
  CloseChannels({1});
  // The double starts at column 8 and ends at 16: the zone pads to 28.
  EXPECT_EQ(" 123.4 , 139.75 " + std::string(12, ' ') + "-2147483648 \r\n\x1a", ReadFileBytes(Path("n.txt")));
}

// ---- layout ----------------------------------------------------------------------

TEST(FileLayout, ColumnsZonesAndLineEnds) {
  // One item laid out from a starting column: the bytes expected and the column left afterwards.
  // Zones are 14 wide, so padding is 14 minus column modulo 14: column 13 gets one space, while
  // column 14 already starts a zone and gets a full 14. Tabs go to the file as they are but move
  // the column to the next multiple of 8, and a line feed inside an item moves nothing.
  struct Case {
    uint16_t column;
    std::string item;
    ItemSeparator separator;
    std::string bytes;
    uint16_t after;
  };
  const std::string zone(14, ' ');
  const std::vector<Case> cases = {
      {0, "", Sep::NextZone, zone, 14},
      {13, "", Sep::NextZone, " ", 14},
      {14, "", Sep::NextZone, zone, 28},
      {0, " 12 ", Sep::NextZone, " 12 " + std::string(10, ' '), 14},
      {20, "ab\rc", Sep::NextZone, "ab\rc" + std::string(13, ' '), 14},  // CR: counted from column 0
      {5, "\t", Sep::Adjacent, "\t", 8},
      {8, "\t", Sep::Adjacent, "\t", 16},
      {5, "a\nb", Sep::Adjacent, "a\nb", 7},
      {30, "\x0c", Sep::Adjacent, "\x0c", 0},
      {30, "\x0c\x0c", Sep::Adjacent, "\x0c\x0c", 32},  // only a lone form feed starts a page
      {0, "\x95\x5c", Sep::NextZone, "\x95\x5c" + std::string(12, ' '), 14},
      {3, "x", Sep::EndOfStatement, "x\r\n", 0},
      {3, "", Sep::Adjacent, "", 3},
  };
  for (const Case& c : cases) {
    FileState state;
    state.outputColumn = c.column;
    // LayOutFileItem is given no capacity, so the buffer must hold the item plus its padding or
    // line end. The longest case here yields 17 bytes.
    char out[64];
    // Layout needs only the state and a buffer, no open channel. It returns the byte count and
    // advances outputColumn as a side effect, hence the two checks below.
    size_t length = LayOutFileItem(state, c.item.data(), c.item.size(), c.separator, out);
    EXPECT_EQ(c.bytes, std::string(out, length)) << "item '" << c.item << "' at " << c.column;
    EXPECT_EQ(c.after, state.outputColumn) << "item '" << c.item << "' at " << c.column;
  }
}

TEST(ConsoleLayout, BreaksTabsAndZonesOnAnEightyColumnLine) {
  // Each element of writes is one separate call to the console, so a line end forced before an
  // item counts as its own write, while padding or a closing line end travels with the item. For
  // zones, "ab" at 50 ends at 52 and pads to 56; at 60 it ends at 62, and the zone at 70 would
  // need 84 columns, so the line ends instead.
  struct Case {
    uint16_t column;
    std::string item;
    ItemSeparator separator;
    std::vector<std::string> writes;
  };
  const std::vector<Case> cases = {
      {0, " 12 ", Sep::NextZone, {" 12 " + std::string(10, ' ')}},
      {70, "1234567890123", Sep::Adjacent, {"\r\n", "1234567890123"}},  // does not fit: line end first
      {67, "1234567890123", Sep::Adjacent, {"1234567890123"}},          // ends at the edge: fits
      {0, std::string(100, 'a'), Sep::Adjacent, {std::string(100, 'a')}},  // too long, but at column 0
      {3, "a\tb", Sep::Adjacent, {"a    b"}},
      {76, "\tx", Sep::Adjacent, {"\r\n", "        x"}},  // tab stops counted on the new line
      {0, std::string(300, '\t'), Sep::Adjacent, {std::string(600, ' ')}},  // at most twice the item
      {0, "\t", Sep::Adjacent, {std::string(8, ' ')}},
      {50, "ab", Sep::NextZone, {"ab    "}},
      {60, "ab", Sep::NextZone, {"ab\r\n"}},  // the next zone would leave less than a zone
      {5, "x", Sep::EndOfStatement, {"x\r\n"}},
      {0, "", Sep::EndOfStatement, {"\r\n"}},
      {0, "", Sep::Adjacent, {}},
  };
  for (const Case& c : cases) {
    // A console has to exist before SelectConsoleOutput, which raises without one. A new one per
    // case also keeps the recorded writes apart.
    ScriptedConsole console;
    console.column = c.column;
    SelectConsoleOutput();
    EmitStringItem(c.item, c.separator);
    EXPECT_EQ(c.writes, console.writes) << "item of " << c.item.size() << " bytes at " << c.column;
  }
}

TEST(ConsoleLayout, NumbersJoinedByZonesAsTheDialogueShowsThem) {
  ScriptedConsole console;
  SelectConsoleOutput(0x5201, 0x5202);
  // " 139.5 " takes 7 columns, so 7 spaces reach the zone at 14. The second number follows without
  // a new selection.
  EmitNumberItem(NumericKind::Double, 139.5L, Sep::NextZone);
  EmitNumberItem(NumericKind::Double, 139.75L, Sep::EndOfStatement);
  EXPECT_EQ(" 139.5 " + std::string(7, ' ') + " 139.75 \r\n", console.Transcript());
}

// ---- selection and failures --------------------------------------------------------

TEST_F(OutputTest, TargetSelectionAndWriteFailures) {
  WriteFileBytes(Path("in.txt"), "x");
  OpenChannel("in.txt", OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  OpenChannel("r.dat", OpenMode::RecordReadWrite, ShareDefault, 2, std::nullopt);
  OpenChannel("in.txt", OpenMode::BinaryRead, ShareDefault, 3, std::nullopt);
  OpenChannel("LPT1:", OpenMode::NewOutput, ShareDefault, 4, std::nullopt);
  OpenChannel("KYBD:", OpenMode::SequentialInput, ShareDefault, 5, std::nullopt);
  // 0 and 256 are refused by the number itself, whatever is open; 9 passes that check and fails
  // because nothing is bound to it.
  EXPECT_RAISES(error_code::kBadFileNumber, kRange, OnFile(0));
  EXPECT_RAISES(error_code::kBadFileNumber, kRange, OnFile(256));
  EXPECT_RAISES(error_code::kFileNotOpen, kUnbound, OnFile(9));
  struct Case {
    uint16_t number;
    NumericKind kind;
    uint32_t location;
  };
  // The location depends on the kind of item, not on the channel: Int16 reports 0x5502 on both
  // number 1 and number 5.
  const Case cases[] = {
      {1, NumericKind::Int16, 0x5502},  {2, NumericKind::Int32, 0x5802}, {3, NumericKind::Single, 0x5602},
      {4, NumericKind::Double, 0x5902}, {5, NumericKind::Int16, 0x5502},
  };
  for (const Case& c : cases) {
    // Selecting a channel that cannot take output succeeds; the mode is checked only when an item
    // is emitted.
    OnFile(c.number);
    EXPECT_RAISES(error_code::kBadFileMode, c.location, EmitNumberItem(c.kind, 1, Sep::EndOfStatement)) << "#" << c.number;
  }
  OnFile(1);
  EXPECT_RAISES(error_code::kBadFileMode, 0x5703, EmitStringItem("s", Sep::Adjacent));
  EXPECT_EQ("x", ReadFileBytes(Path("in.txt")));
}

TEST_F(OutputTest, ScreenNumbersPrintOnTheConsoleAndBinaryFilesTakeText) {
  ScriptedConsole console;
  // The lower-case name still means the screen: what is printed to number 7 appears in the console
  // transcript.
  OpenChannel("scrn:", OpenMode::NewOutput, ShareDefault, 7, std::nullopt);
  OpenChannel("b.bin", OpenMode::BinaryNewWrite, ShareDefault, 8, std::nullopt);
  OnFile(7);
  EmitStringItem("hello", Sep::EndOfStatement);
  OnFile(8);
  EmitStringItem("raw", Sep::EndOfStatement);
  CloseChannels({7, 8});
  EXPECT_EQ("hello\r\n", console.Transcript());
  EXPECT_EQ("raw\r\n", ReadFileBytes(Path("b.bin")));  // no end mark for a binary file
}

TEST(ConsoleTarget, MissingOrGoneWindowRaises1000) {
  // Holds only if no earlier test left a console installed; the two raises below rely on it too.
  EXPECT_EQ(nullptr, CurrentConsolePort());
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x5201, SelectConsoleOutput(0x5201, 0x5202));
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x6101, BeginPictureOnConsole("##"));
  ScriptedConsole console;
  // The designation is consulted at every selection, so changing it on a live console takes effect
  // at once. Gone reports the second location, while Unknown reports the first, just as having no
  // console does.
  console.designation = ConsolePort::Designation::Gone;
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x5202, SelectConsoleOutput());
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x6102, BeginPictureOnConsole("##"));
  console.designation = ConsolePort::Designation::Unknown;
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x5201, SelectConsoleOutput(0x5201, 0x5202));
}

TEST_F(OutputTest, PictureItemsUseTheFileLineState) {
  EXPECT_RAISES(error_code::kBadFileNumber, 0x6201, BeginPictureOnFile(0, "#"));
  EXPECT_RAISES(error_code::kFileNotOpen, 0x6202, BeginPictureOnFile(3, "#"));
  OpenChannel("p.txt", OpenMode::NewOutput, ShareRead, 3, std::nullopt);
  OnFile(3);
  EmitStringItem("row", Sep::Adjacent);
  BeginPictureOnFile(3, "####");
  EmitPictureItem(NumericKind::Int16, 12, Sep::Adjacent, PictureItemSite::Int16Item);
  EndPicture();
  // Three columns of "row" plus the four-wide field "  12" give 7. The empty item after it then
  // pads 7 more to reach 14, and as no statement ends the line, the mark follows the spaces
  // directly.
  EXPECT_EQ(7, BoundSlot(3)->state->outputColumn);
  OnFile(3);
  EmitStringItem("", Sep::NextZone);
  CloseChannels({3});
  EXPECT_EQ("row  12" + std::string(7, ' ') + "\x1a", ReadFileBytes(Path("p.txt")));
}

TEST_F(OutputTest, StringAndPictureItemsFromTheStringStack) {
  OpenChannel("stack.txt", OpenMode::NewOutput, ShareRead, 1, std::nullopt);
  OnFile(1);
  PushStringConstant("h=");
  // This overload takes its text from the string stack, as BeginPictureOnFile without a picture
  // argument does, so each push must come right before its consumer.
  EmitStringItem(Sep::Adjacent);
  PushStringConstant("###.#");
  BeginPictureOnFile(1);
  // 12.25 is exact in binary, so one decimal is a true tie; the expected 12.3 shows it rounding
  // up.
  EmitPictureItem(NumericKind::Double, 12.25L, Sep::EndOfStatement, PictureItemSite::DoubleExpression);
  EndPicture();
  EXPECT_EQ(0u, StringStackDepth());
  PushStringConstant("##");
  // The picture must leave the stack even when the number is not open, or the next statement would
  // find a stale string.
  EXPECT_RAISES(error_code::kFileNotOpen, 0x6202, BeginPictureOnFile(2));
  EXPECT_EQ(0u, StringStackDepth());
  CloseChannels({1});
  EXPECT_EQ("h= 12.3\r\n\x1a", ReadFileBytes(Path("stack.txt")));
}

// ---- one write per item ----------------------------------------------------------

TEST_F(OutputTest, EveryItemIsExactlyOneWrite) {
  OpenChannel("count.mid", OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  // Installed after the open, so the counts cover the items alone: 500 rounds of three items make
  // 1500 writes. The line end of the third item must share its write, and the position must come
  // from the channel's state rather than from a seek or size call.
  FaultingFileSystem files;
  for (int cell = 0; cell < 500; ++cell) {
    OnFile(2);
    EmitNumberItem(NumericKind::Single, static_cast<float>(cell) + 0.5f, Sep::Adjacent);
    EmitStringItem(",", Sep::Adjacent);
    EmitNumberItem(NumericKind::Double, cell / 7.0L, Sep::EndOfStatement);
  }
  EXPECT_EQ(1500u, files.Calls(FileCall::Write));
  EXPECT_EQ(0u, files.Calls(FileCall::Read) + files.Calls(FileCall::Seek) + files.Calls(FileCall::Size));
}

// ---- a full disk ---------------------------------------------------------------------

TEST_F(OutputTest, WriteToAFullDiskRaises67) {
  OpenChannel("full.txt", OpenMode::AppendOutput, ShareDefault, 1, std::nullopt);
  FaultingFileSystem files;
  // The failure persists past the first write: the second item and the closing mark below must
  // fail too.
  files.FailAt(FileCall::Write, 1, OsErrorKind::DiskFull, true);
  OnFile(1);
  EXPECT_RAISES(error_code::kDiskFull, 0x5502, EmitNumberItem(NumericKind::Int16, 5, Sep::EndOfStatement));
  EXPECT_RAISES(error_code::kDiskFull, 0x5703, EmitStringItem("abc", Sep::EndOfStatement));
  EXPECT_EQ(static_cast<uint32_t>(files.LastError()), LastApiError());
  // The mark cannot be written either: the closing statement says so, with
  // the number unbound all the same.
  EXPECT_RAISES(error_code::kDiskFull, 0x1E02, CloseChannels({1}));
  EXPECT_EQ(nullptr, BoundSlot(1));
  EXPECT_EQ("", ReadFileBytes(Path("full.txt")));
}

// A disk with room for 100 bytes: items of 12 bytes each until the write
// fails, and the file keeps every byte that got through.
TEST_F(OutputTest, AFileThatCannotGrowKeepsEverythingWrittenBeforeIt) {
  OpenChannel("limited.txt", OpenMode::NewOutput, ShareRead, 1, std::nullopt);
  FaultingFileSystem files;
  // Each item is 12 bytes, so eight fill 96. The ninth gets only "0123" through before the error
  // is raised.
  files.LimitRoom(100);
  try {
    for (int i = 0; i < 20; ++i) {
      OnFile(1);
      EmitStringItem("0123456789", Sep::EndOfStatement);
    }
    ADD_FAILURE() << "every write fitted";
  } catch (const RaisedError& e) {
    EXPECT_EQ(error_code::kDiskFull, e.code());
    EXPECT_EQ(0x5703u, e.location());
  }
  // A partial write still advances position and size by the bytes that went through. Both are read
  // before closing, which unbinds the number.
  const FileState& state = *BoundSlot(1)->state;
  EXPECT_EQ(100u, state.position);
  EXPECT_EQ(100u, state.size);
  // There is no room for the mark either, yet closing everything must not raise here, unlike
  // CloseChannels in the test above.
  CloseAllChannels();
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "0123456789\r\n";
  expected += "0123";
  EXPECT_EQ(expected, ReadFileBytes(Path("limited.txt")));
}

}  // namespace
}  // namespace dovrelt

// Input statements: lines and fields from files and from the console, the
// console's retry, the end query, and the failures with their locations.
#include "io/input_statements.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/scripted_console.hpp"
#include "support/expect_raise.hpp"
#include "support/file_system_fakes.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "values/error_codes.hpp"
#include "values/string_stack.hpp"
#include "values/string_value.hpp"

namespace dovrelt {
namespace {

using testing_support::FaultingFileSystem;
using testing_support::FileCall;
using testing_support::FreshState;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;
using testing_support::ScriptedConsole;
using testing_support::WindowWentAway;
using testing_support::WriteFileBytes;
using Statement = InputStatement;

// The bytes the console tests expect after each refused reply, CR LF included. StringFields
// compares whole writes with this text, so the message has to reach the console as one write of
// its own; a message written in pieces would count as no retry.
const std::string kRetry =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\r\n";

// Each test gets its own folder and works inside it. A read here takes two calls: SelectFileInput
// names the statement and the channel, then ReadLineInto or ReadFieldList does the reading on what
// was selected.
class InputTest : public FreshState {
 protected:
  // Opens a file holding `bytes` for input on `number`.
  void OpenWith(const std::string& bytes, uint16_t number = 1) {
    // The number is part of the name, so channels 1 and 2 can be open together on in1.txt and
    // in2.txt. Opening the same number again rewrites the same file, which is why the table tests
    // close channel 1 after each case.
    std::string name = "in" + std::to_string(number) + ".txt";
    WriteFileBytes(root_ + "/" + name, bytes);
    // The bare name is found because cwd_ has made root_ the current directory; the line above
    // writes the same file by its full path.
    OpenChannel(name, OpenMode::SequentialInput, ShareDefault, number, std::nullopt);
  }

  std::string ReadLine(uint16_t number = 1) {
    SelectFileInput(Statement::LineInput, number);
    ReadLineInto(line_);
    // A copy is returned, because the next call reads into the same line_.
    return std::string(line_.bytes());
  }

  ScratchFolder scratch_;
  // The order of these members matters: root_ is computed from scratch_, and cwd_ takes root_, so
  // each must be declared after the one it uses.
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
  StringVariable line_;
};

// ---- lines from a file -----------------------------------------------------------

TEST_F(InputTest, LinesAndTheirEnds) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  // The literal with a NUL needs its length, 5, or the string would end at the NUL. The mark in
  // the middle is written as two literals because 'b' is a hexadecimal digit and would otherwise
  // be read as part of the \x1a escape.
  const std::vector<Case> cases = {
      {"A\r\nB", {"A", "B"}},
      {"A\r\n\x1a", {"A"}},           // the final mark is no line of its own
      {"A\rB\r", {"A", "B"}},         // a lone CR, also as the last byte
      {"A\nB\n", {"A\nB\n"}},         // LF alone is data
      {std::string("x\0y\r\n", 5), {"xy"}},  // NUL disappears
      {"a\x1a" "b\r\n", {"a\x1a" "b"}},  // a mark inside the file is data
      {"\r\n\r\nz", {"", "", "z"}},
      {"\x95\x5c\r\n", {"\x95\x5c"}},
  };
  for (const Case& c : cases) {
    OpenWith(c.file);
    for (const std::string& expected : c.lines) {
      // Asked before every line, so an empty line must count as data: with "\r\n\r\nz" the query
      // has to give 0 twice before the two empty lines and once more before "z".
      EXPECT_EQ(0, AtEndOfData(1)) << c.file;
      EXPECT_EQ(expected, ReadLine()) << c.file;
    }
    EXPECT_EQ(-1, AtEndOfData(1)) << c.file;
    CloseChannels({1});
  }
}

TEST_F(InputTest, ReadingPastTheEndRaises54) {
  OpenWith("only\r\n");
  EXPECT_EQ("only", ReadLine());
  EXPECT_RAISES(error_code::kReadPastEnd, 0x5002, ReadLine());
  OpenWith("", 2);
  // An empty file is at its end before anything is read. It goes on channel 2 because channel 1 is
  // still open on the first file.
  EXPECT_EQ(-1, AtEndOfData(2));
  EXPECT_RAISES(error_code::kReadPastEnd, 0x5002, ReadLine(2));
}

TEST_F(InputTest, AFileCutShortWhileOpenEndsWhereItsDataEnds) {
  OpenWith("A\r\nB\r\nC\r\n");
  // Three bytes keep exactly "A\r\n" of the nine. The cut comes before the first read; a
  // read-ahead piece filled earlier could still supply "B" and hide the loss. The name has to
  // match what OpenWith makes for channel 1.
  std::filesystem::resize_file(root_ + "/in1.txt", 3);
  EXPECT_EQ("A", ReadLine());
  EXPECT_EQ(0, AtEndOfData(1));  // the channel still counts 9 bytes
  EXPECT_EQ("", ReadLine());     // and learns here that they are gone
  EXPECT_EQ(-1, AtEndOfData(1));
  EXPECT_RAISES(error_code::kReadPastEnd, 0x5002, ReadLine());
}

// A read or a seek the system fails ends the statement with the read fault
// and the system's number; the data already read stays good.
TEST_F(InputTest, AReadTheSystemFailsIsAReadFault) {
  // With "A\r\n" in front, a line as long as one read-ahead piece cannot fit in that piece, so
  // reading it needs another read from the file. A short line could be served from memory, and the
  // fault set below would not be met.
  const std::string bigLine(kReadAheadSize, 'x');
  OpenWith("A\r\n" + bigLine + "\r\n");
  FaultingFileSystem files;
  EXPECT_EQ("A", ReadLine());
  files.FailAt(FileCall::Read, 1, OsErrorKind::DeviceFault);
  EXPECT_RAISES(error_code::kReadPastEnd, 0x5002, ReadLine());
  EXPECT_EQ(static_cast<uint32_t>(files.LastError()), LastApiError());
  // The same failing read with another kind of error: the raised code follows the system's error,
  // while the location follows the statement, 0x5002 for a line and 0x4E03 for fields.
  files.FailAt(FileCall::Read, 1, OsErrorKind::AccessDenied);
  int16_t a = 0;
  SelectFileInput(Statement::FieldList, 1);
  EXPECT_RAISES(error_code::kAccessDenied, 0x4E03, ReadFieldList({a}));
}

TEST_F(InputTest, LinesUpTo32767BytesAcrossReadAheadPieces) {
  // The greatest length a line may have. The last line of the file is this one plus a 'c', 32768
  // bytes, and must raise instead of being cut.
  const std::string longest(32767, 'a');
  OpenWith("head\r\n" + longest + "\r\n" + std::string(9000, 'b') + "\r\n" + longest + "c\r\n");
  EXPECT_EQ("head", ReadLine());
  EXPECT_EQ(longest, ReadLine());
  EXPECT_EQ(std::string(9000, 'b'), ReadLine());
  EXPECT_RAISES(error_code::kStringTooLong, 0x5002, ReadLine());
}

TEST_F(InputTest, ALineStatementReadsOnlyWhatItConsumes) {
  OpenWith("12, 34\r\nrest of line\r\n");
  int16_t a = 0;
  SelectFileInput(Statement::FieldList, 1);
  // Takes "12" and the comma after it, so the channel stands just before the blank. The line read
  // below keeps that blank, since lines are not trimmed.
  ReadFieldList({a});
  EXPECT_EQ(12, a);
  EXPECT_EQ(" 34", ReadLine());  // the fields left on a line stay for the next statement
  EXPECT_EQ("rest of line", ReadLine());
}

// ---- fields from a file -------------------------------------------------------------

TEST_F(InputTest, NumericFieldsFromAFile) {
  struct Case {
    std::string file;
    std::vector<int16_t> values;
  };
  // Every value is read by a statement of its own, so the position has to carry over from one to
  // the next. Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. In
  // "12abc,7" the letters are dropped up to the comma, and 7 is still found.
  const std::vector<Case> cases = {
      {" 12 , 34 \r\n", {12, 34}},
      {"12 34", {12, 34}},
      {"1\r\n2:3", {1, 2, 3}},  // line ends only separate fields
      {"2.5,3.5,-2.5", {2, 4, -2}},
      {"&H7FFF,&h1f,&O17,&17", {32767, 31, 15, 7}},  // any letter but H is the octal mark
      {"12abc,7", {12, 7}},
  };
  for (const Case& c : cases) {
    OpenWith(c.file);
    for (int16_t expected : c.values) {
      // No case expects -1, so a target left unwritten cannot pass.
      int16_t value = -1;
      SelectFileInput(Statement::FieldList, 1);
      ReadFieldList({value});
      EXPECT_EQ(expected, value) << c.file;
    }
    CloseChannels({1});
  }
}

TEST_F(InputTest, FieldsOfEveryKindInOneStatement) {
  // The type of each target decides the conversion: 70000 would not fit an Int16 but does fit the
  // int32_t. The statement also takes the CR LF after "abc", so the end query below finds nothing
  // left.
  OpenWith("1.5, 1E5 ,70000,abc\r\n");
  float single = 0;
  double dbl = 0;
  int32_t wide = 0;
  StringVariable text;
  SelectFileInput(Statement::FieldList, 1);
  ReadFieldList({single, dbl, wide, text});
  EXPECT_EQ(1.5f, single);
  EXPECT_EQ(100000.0, dbl);
  EXPECT_EQ(70000, wide);
  EXPECT_EQ("abc", text.bytes());
  EXPECT_EQ(-1, AtEndOfData(1));
}

TEST_F(InputTest, StringFieldsFromAFile) {
  struct Case {
    std::string file;
    std::vector<std::string> values;
  };
  // Blanks around a plain field are dropped, those inside quotes are kept, and a comma inside
  // quotes is data. An empty line is an empty string field, whereas for a number it is an error
  // (see FileFieldFailures).
  const std::vector<Case> cases = {
      {"  New York  ,x", {"New York", "x"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"  q  \"", {"  q  "}},
      {"\r\nz", {"", "z"}},
      {"\"ab\"cd,e", {"ab", "cd", "e"}},  // text after a closing quote starts the next field
      {"abc\x1a", {"abc"}},
      {",abc", {"", "abc"}},  // an empty field before the comma
      {"a\nb,c", {"a\nb", "c"}},
      {std::string("x\0y", 3), {"xy"}},
      {"533945,\x95\x5c\x8e\xa6\r\n", {"533945", "\x95\x5c\x8e\xa6"}},
  };
  for (const Case& c : cases) {
    OpenWith(c.file);
    for (const std::string& expected : c.values) {
      StringVariable value;
      SelectFileInput(Statement::FieldList, 1);
      ReadFieldList({value});
      EXPECT_EQ(expected, value.bytes()) << c.file;
    }
    CloseChannels({1});
  }
}

TEST_F(InputTest, FileFieldFailures) {
  struct Case {
    std::string file;
    int targets;  // Int16 targets in the statement
    uint16_t code;
    uint32_t location;
  };
  // The same value fails in two ways: 32768 in decimal is a bad field, but &H8000, also 32768, is
  // an overflow raised from 0x6F01; it does not wrap to -32768. With "5" and two targets, the
  // first number is read and the second target finds the end of the file.
  const std::vector<Case> cases = {
      {"", 1, error_code::kReadPastEnd, 0x4E03},
      {"5", 2, error_code::kReadPastEnd, 0x4E03},         // no data left for the second target
      {"  \x1a", 1, error_code::kReadPastEnd, 0x4E03},    // only blanks before the final mark
      {",5", 1, error_code::kBadInputField, 0x4E03},        // an empty number before a delimiter
      {"\r\n", 1, error_code::kBadInputField, 0x4E04},      // an empty line for a number
      {"\"5\"", 1, 58, 0x4E04},     // quotes are no number
      {"32768", 1, error_code::kBadInputField, 0x4E04},     // does not fit
      {"x", 1, error_code::kBadInputField, 0x4E04},
      {"&H8000", 1, error_code::kOverflow, 0x6F01},
      {"&HFFFFFFFFF", 1, error_code::kOverflow, 0x6F01},
  };
  for (const Case& c : cases) {
    OpenWith(c.file);
    int16_t a = 0, b = 0;
    SelectFileInput(Statement::FieldList, 1);
    if (c.targets == 1) {
      EXPECT_RAISES(c.code, c.location, ReadFieldList({a})) << c.file;
    } else {
      EXPECT_RAISES(c.code, c.location, ReadFieldList({a, b})) << c.file;
    }
    CloseChannels({1});
  }
}

// ---- the console ------------------------------------------------------------------

TEST(ConsoleInput, TwoNumbersAskedAgainUntilTheLineFits) {
  struct Case {
    std::vector<std::string> typed;
    int retries;
    int16_t a, b;
  };
  // The third case fails five times: too few fields, too many, a trailing comma, a field that is
  // no number, and "1 2,3"; then "3,4" fits. Digits followed by letters are accepted, so "12abc"
  // gives 12, while "x" is refused. A refused line is dropped whole, and the next one must supply
  // both numbers again.
  const std::vector<Case> cases = {
      {{"1,2"}, 0, 1, 2},
      {{"  7 :  8  "}, 0, 7, 8},
      {{"1", "1,2,3", "1,2,", "x,2", "1 2,3", "3,4"}, 5, 3, 4},
      {{"32768,1", ",1", "\"1\",2", "5,6"}, 3, 5, 6},
      {{"2.5,-3.5"}, 0, 2, -4},
      {{"12abc,&HFF"}, 0, 12, 255},
  };
  for (const Case& c : cases) {
    // A new console for each case, so the transcript starts empty; its destructor puts the
    // previous port back.
    ScriptedConsole console;
    for (const std::string& line : c.typed) console.lines.push_back(line);
    int16_t a = 0, b = 0;
    SelectConsoleInput(Statement::FieldList, 2, "ymax");
    ReadFieldList({a, b});
    std::string expected;
    // The prompt is shown again for each try: with 5 retries the transcript is five pairs of
    // prompt and message, then the prompt that the accepted line answers. Typed text does not
    // appear, because ScriptedConsole records writes alone.
    for (int i = 0; i < c.retries; ++i) expected += "ymax? " + kRetry;
    expected += "ymax? ";
    EXPECT_EQ(expected, console.Transcript()) << c.typed.back();
    EXPECT_EQ(c.a, a) << c.typed.back();
    EXPECT_EQ(c.b, b) << c.typed.back();
    EXPECT_TRUE(console.lines.empty());
  }
}

TEST(ConsoleInput, StringFields) {
  struct Case {
    std::vector<std::string> typed;
    int targets;
    int retries;
    std::string first, second;
  };
  // An unquoted colon separates fields, so c:\data makes two fields for one target and is asked
  // again; in quotes it passes. Without a closing quote the trailing blanks are dropped. An empty
  // line is a valid string, so it causes no retry.
  const std::vector<Case> cases = {
      {{"c:\\data", "\"c:\\data\""}, 1, 1, "c:\\data", ""},
      {{"\"abc\"  "}, 1, 0, "abc", ""},
      {{"  \"open quote  "}, 1, 0, "open quote", ""},
      {{"\"ab\"x", "\"ab\" ,", "\"ab\""}, 1, 2, "ab", ""},  // text after the quote; a trailing delimiter
      {{"abc  ,x"}, 2, 0, "abc", "x"},
      {{"\"a\",b"}, 2, 0, "a", "b"},  // a comma after the closing quote goes on to the next field
      {{""}, 1, 0, "", ""},
      {{"out\x95\x5c"}, 1, 0, "out\x95\x5c", ""},
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    for (const std::string& line : c.typed) console.lines.push_back(line);
    StringVariable first, second;
    SelectConsoleInput(Statement::FieldList, 2, "name");
    if (c.targets == 1) {
      ReadFieldList({first});
    } else {
      ReadFieldList({first, second});
    }
    int retries = 0;
    for (const std::string& w : console.writes) retries += w == kRetry;
    EXPECT_EQ(c.retries, retries) << c.typed.front();
    EXPECT_EQ(c.first, first.bytes()) << c.typed.front();
    EXPECT_EQ(c.second, second.bytes()) << c.typed.front();
  }
}

TEST(ConsoleInput, PromptForms) {
  struct Case {
    Statement statement;
    uint16_t code;
    std::string prompt;
    std::string shown;
  };
  // Line input shows the prompt as it is for codes 1 and 2 and nothing for 0. A field list adds "?
  // " for 0 and 2 but not for 1, and 0 leaves out the prompt text. The limit of 255 bytes applies
  // before "? " is added, so 300 bytes give 257 on the screen. In the last case a cut at 255 would
  // leave half a character, so 254 bytes remain.
  const std::vector<Case> cases = {
      {Statement::LineInput, 0, "drive", ""},
      {Statement::LineInput, 1, "drive", "drive"},
      {Statement::LineInput, 2, "drive", "drive"},
      {Statement::FieldList, 0, "x", "? "},
      {Statement::FieldList, 1, "x", "x"},
      {Statement::FieldList, 2, "x", "x? "},
      {Statement::FieldList, 2, std::string(300, 'p'), std::string(255, 'p') + "? "},
      // A cut never splits a double-byte character.
      {Statement::LineInput, 2, std::string(254, 'p') + "\x95\x5c", std::string(254, 'p')},
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    console.lines.push_back("r");
    StringVariable reply;
    SelectConsoleInput(c.statement, c.code, c.prompt);
    if (c.statement == Statement::LineInput) {
      ReadLineInto(reply);
    } else {
      ReadFieldList({reply});
    }
    EXPECT_EQ("r", reply.bytes());
    EXPECT_EQ(c.shown, console.Transcript()) << c.code;
  }
}

TEST(ConsoleInput, ALineIsTakenWholeAndTheClosedWindowEndsTheRun) {
  ScriptedConsole console;
  console.lines.push_back("  r:, \"x\"  ");
  console.lines.push_back(std::nullopt);
  StringVariable drive;
  SelectConsoleInput(Statement::LineInput, 2, "drive");
  ReadLineInto(drive);
  EXPECT_EQ("  r:, \"x\"  ", drive.bytes());
  SelectConsoleInput(Statement::LineInput, 2, "again");
  // The missing script line makes ReadLine report the window gone, and the run is then ended
  // through EndRunWindowGone, which this console turns into an exception the test can catch.
  EXPECT_THROW(ReadLineInto(drive), WindowWentAway);
}

TEST(ConsoleInput, ValueOutOfRangeIsAnErrorNotARetry) {
  ScriptedConsole console;
  // The script holds this one line: a retry would find it empty and throw WindowWentAway instead
  // of the overflow expected below.
  console.lines.push_back("&H8000");
  int16_t a = 0;
  SelectConsoleInput(Statement::FieldList, 2, "n");
  EXPECT_RAISES(error_code::kOverflow, 0x6F01, ReadFieldList({a}));
}

// ---- selection failures --------------------------------------------------------

TEST(ConsoleInput, WindowDesignationChecks) {
  using D = ConsolePort::Designation;
  // No ScriptedConsole exists yet in this test, so these two calls meet whatever port is there by
  // default; the result must equal that of D::Unknown below.
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x4F01, SelectConsoleInput(Statement::LineInput, 2, "p"));
  EXPECT_RAISES(error_code::kNoConsoleWindow, 0x4C01, SelectConsoleInput(Statement::FieldList, 2, "p"));
  struct Case {
    D designation;
    uint16_t code;
    uint32_t line, fields;
  };
  // The last digit of the location tells which check failed, 1 to 4, and the upper part tells the
  // statement: 0x4F for a line, 0x4C for fields.
  const Case cases[] = {
      {D::Unknown, error_code::kNoConsoleWindow, 0x4F01, 0x4C01},
      {D::NotTextWindow, error_code::kNotTextWindow, 0x4F02, 0x4C02},
      {D::Gone, error_code::kNoConsoleWindow, 0x4F03, 0x4C03},
      {D::NotTextMode, error_code::kNotTextMode, 0x4F04, 0x4C04},
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    console.designation = c.designation;
    EXPECT_RAISES(c.code, c.line, SelectConsoleInput(Statement::LineInput, 2, "p"));
    EXPECT_RAISES(c.code, c.fields, SelectConsoleInput(Statement::FieldList, 2, "p"));
  }
}

TEST_F(InputTest, FileSelectionAndReadFailures) {
  OpenChannel("out.txt", OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  OpenChannel("SCRN:", OpenMode::NewOutput, ShareDefault, 3, std::nullopt);
  OpenChannel("COM2:", OpenMode::SequentialInput, ShareDefault, 4, std::nullopt);
  // 0 and 256 lie just outside the valid numbers; 9 is valid but not open, so it gets past the
  // range check and fails at the next one.
  EXPECT_RAISES(error_code::kBadFileNumber, 0x4F01, SelectFileInput(Statement::LineInput, 0));
  EXPECT_RAISES(error_code::kBadFileNumber, 0x4D01, SelectFileInput(Statement::FieldList, 256));
  EXPECT_RAISES(error_code::kFileNotOpen, 0x4F02, SelectFileInput(Statement::LineInput, 9));
  EXPECT_RAISES(error_code::kFileNotOpen, 0x4D02, SelectFileInput(Statement::FieldList, 9));
  // The screen is refused at selection. The output file on 2 and the port on 4 pass selection
  // below and are refused when the read starts, with the read's own location.
  EXPECT_RAISES(error_code::kBadFileMode, 0x4F03, SelectFileInput(Statement::LineInput, 3));
  EXPECT_RAISES(error_code::kBadFileMode, 0x4D03, SelectFileInput(Statement::FieldList, 3));
  int16_t a = 0;
  SelectFileInput(Statement::LineInput, 2);
  EXPECT_RAISES(error_code::kBadFileMode, 0x5002, ReadLineInto(line_));
  SelectFileInput(Statement::FieldList, 2);
  EXPECT_RAISES(error_code::kBadFileMode, 0x4E03, ReadFieldList({a}));
  SelectFileInput(Statement::LineInput, 4);
  EXPECT_RAISES(error_code::kBadFileMode, 0x5002, ReadLineInto(line_));
}

TEST_F(InputTest, TheKeyboardDeviceReadsFromTheConsole) {
  ScriptedConsole console;
  console.lines.push_back("41");
  OpenChannel("KYBD:", OpenMode::SequentialInput, ShareDefault, 5, std::nullopt);
  int16_t a = 0;
  SelectFileInput(Statement::FieldList, 5);
  ReadFieldList({a});
  EXPECT_EQ(41, a);
  // The device has no prompt text, so a field list shows the bare "? ".
  EXPECT_EQ("? ", console.Transcript());
  // For the keyboard the end query reflects whether a key is waiting: -1 with none, 0 with one.
  EXPECT_EQ(-1, AtEndOfData(5));
  console.keyWaiting = true;
  EXPECT_EQ(0, AtEndOfData(5));
}

TEST_F(InputTest, AStatementLeavesTheStringStackAsItsSelectionFoundIt) {
  OpenWith("1\r\n");
  int16_t a = 0;
  SelectFileInput(Statement::FieldList, 1);
  // Pushed after the selection, so it lies above the depth the selection recorded and must be gone
  // when the statement ends.
  PushStringConstant("left by the statement");
  ReadFieldList({a});
  EXPECT_EQ(0u, StringStackDepth());
  SelectFileInput(Statement::FieldList, 1);
  PushStringConstant("left by the statement");
  // The first statement used up the file, so this one raises; the stack must be put back on that
  // way out as well.
  EXPECT_RAISES(error_code::kReadPastEnd, 0x4E03, ReadFieldList({a}));
  EXPECT_EQ(0u, StringStackDepth());
}

// ---- the end query -------------------------------------------------------------------

TEST_F(InputTest, EndQueryFailuresAndKinds) {
  WriteFileBytes(root_ + "/b.bin", "\x1a");
  OpenChannel("out.txt", OpenMode::NewOutput, ShareRead, 2, std::nullopt);
  OpenChannel("SCRN:", OpenMode::NewOutput, ShareDefault, 3, std::nullopt);
  OpenChannel("r.dat", OpenMode::RecordReadWrite, ShareDefault, 4, std::nullopt);
  OpenChannel("b.bin", OpenMode::BinaryRead, ShareDefault, 5, std::nullopt);
  OpenChannel("COM3:", OpenMode::SequentialInput, ShareDefault, 6, std::nullopt);
  // The checks run in order, each with its own location: the number's range (01), whether it is
  // open (02), the device (03), and the mode of a disk file (05).
  EXPECT_RAISES(error_code::kBadFileNumber, 0x2F01, AtEndOfData(0));
  EXPECT_RAISES(error_code::kFileNotOpen, 0x2F02, AtEndOfData(9));
  EXPECT_RAISES(error_code::kBadFileMode, 0x2F03, AtEndOfData(3));
  EXPECT_RAISES(error_code::kBadFileMode, 0x2F03, AtEndOfData(6));
  EXPECT_RAISES(error_code::kBadFileMode, 0x2F05, AtEndOfData(2));
  EXPECT_RAISES(error_code::kBadFileMode, 0x2F05, AtEndOfData(4));
  EXPECT_EQ(0, AtEndOfData(5));  // a binary file's mark is data
}

TEST_F(InputTest, EndQueryReadsAtMostTheLastByteAndNeverMoves) {
  OpenWith("7,\x1a");
  int16_t a = 0;
  SelectFileInput(Statement::FieldList, 1);
  ReadFieldList({a});
  FileState& state = *BoundSlot(1)->state;
  // "7" and its comma are consumed, and the one byte left is the final mark.
  ASSERT_EQ(2u, state.position);
  // Forces the query to go to the file; with the piece still in memory it could answer without a
  // read, and the counts below would prove nothing.
  state.readAhead.length = 0;  // the last byte is no longer at hand
  FaultingFileSystem files;
  EXPECT_EQ(-1, AtEndOfData(1));
  EXPECT_EQ(-1, AtEndOfData(1));
  // Two queries but one read: the byte fetched by the first must serve the second.
  EXPECT_EQ(1u, files.Calls(FileCall::Read));
  EXPECT_EQ(1u, files.LastReadCount());
  EXPECT_EQ(2u, state.position);
}

}  // namespace
}  // namespace dovrelt

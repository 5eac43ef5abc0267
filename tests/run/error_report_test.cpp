// The error report: its rows, the message library's row, the record, the
// break code, a second raise, and the message-box form.
#include "run/error_report.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "run/program_name.hpp"
#include "run/run_control.hpp"
#include "run/run_services_double.hpp"
#include "platform/message_library.hpp"
#include "platform/user_store.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "support/system_call_override.hpp"
#include "values/error_codes.hpp"
#include "values/extended.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::kTestModule;
using testing_support::MessageBoxRecorder;
using testing_support::ReadFileBytes;
using testing_support::RunMain;
using testing_support::RunServicesDouble;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::SystemCallOverride;
using testing_support::WriteFileBytes;


// "\r\nDovrelt.cpp [284行]:エラー[63]"
const std::string kError63AtLine284 = "\r\nDovrelt.cpp [284\x8D\x73]:\x83\x47\x83\x89\x81\x5B[63]";
// Ends the console form of the report. The message-box form and LastReportLine do not carry it, so
// it is kept apart from the error row.
const std::string kPressAnyKey = kPressAnyKeyText;
// The fixture library's text for 63.
const std::string kFixtureText63 =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x69\x8E\x8E"
    "\x8C\xB1\x97\x70\x81\x6A";

// Whether `text` has a digit wherever `pattern` has a "d" and is equal elsewhere.
bool FitsPattern(const std::string& text, const std::string& pattern) {
  // Equal lengths make the indexing below valid for both texts. They also reject missing padding:
  // "2024/7/5 9:03:07" is too short for "dddd/dd/dd dd:dd:dd".
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every "d" in the pattern stands for a digit, so a pattern cannot ask for the letter itself.
    bool ok = pattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// Sends raised errors through the real reporting handler, while the run's services are a double
// that logs each call and collects the screen text. The record and both settings files are pointed
// into a scratch folder, so no test depends on the user's own. The user settings file exists only
// after InstallMessageLibrary has written it; until then reports have no library text.
class ErrorReportTest : public FreshState {
 protected:
  // The store's place is worked out at its first use, from the
  // environment the fixture's members set.
  void SetUp() override { SetRaiseHandler(&ReportingRaiseHandler); }

  // Puts the fixture library where the per-user setting points.
  void InstallMessageLibrary() {
    const std::string fixture = std::string(DOVRELT_BINARY_DIR) + "/fixture_messages.so";
    if (!std::filesystem::exists(fixture)) GTEST_SKIP() << "fixture library not built: " << fixture;
    std::filesystem::create_directories(folder_.path() / "runtime");
    std::filesystem::copy_file(fixture, folder_.path() / "runtime" / kMessageLibraryFileName);
    // The settings file uses the same NAME TYPE VALUE lines as the store, with the text in double
    // quotes.
    WriteFileBytes(folder_ / "environment", "RuntimeFolder sz \"" + (folder_ / "runtime/") + "\"\n");
  }

  // Uses EXPECT because an ASSERT can only stand in a function returning void. A failed read is
  // therefore noted under the value's name and the test goes on.
  uint64_t RecordNumber(const char* name) {
    uint64_t n = 0;
    EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(record_, name, &n)) << name;
    return n;
  }
  std::string RecordText(const char* name) {
    std::string text;
    EXPECT_EQ(StoreRead::Ok, ReadStoreText(record_, name, &text)) << name;
    return text;
  }

  // Must stay the first of these members: the record's path and the three environment settings are
  // built from it.
  ScratchFolder folder_;
  std::string record_ = folder_ / "error-record";
  ScopedEnvironment recordEnv_{"DOVRELT_ERROR_RECORD", record_};
  // Names a file that is not created, so no machine-wide setting can supply a message library.
  ScopedEnvironment machineEnv_{"DOVRELT_MACHINE_ENVIRONMENT", folder_ / "no-machine-settings"};
  ScopedEnvironment userEnv_{"DOVRELT_USER_ENVIRONMENT", folder_ / "environment"};
  RunServicesDouble services_;
};

TEST_F(ErrorReportTest, ReportRowsWithoutAMessageLibrary) {
  bool after = false;
  RunMain([&] {
    SetSourceLine(284);
    RaiseRuntimeError(error_code::kFileNotFound, 0x8603);  // deleting a file that does not exist
    after = true;
  });
  // The raise does not come back to the statement after it; the report ends the run from inside
  // the call.
  EXPECT_FALSE(after);
  EXPECT_EQ(kError63AtLine284 + kPressAnyKey, services_.screen);
  // The order is the point here: the report is written and the key awaited before windows and
  // channels are closed. The strings are emptied both before the report and at the very end. The
  // extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ((std::vector<std::string>{"empty strings", "write", "wait", "close windows", "close channels",
                                      "empty strings"}),
            services_.events);
  EXPECT_EQ(1, ExitCode());  // the error report's status
  EXPECT_TRUE(TerminatingFlag());
  EXPECT_EQ(kError63AtLine284, LastReportLine());
}

TEST_F(ErrorReportTest, TheLibraryTextHasARowOfItsOwn) {
  InstallMessageLibrary();
  RunMain([] {
    SetSourceLine(284);
    RaiseRuntimeError(error_code::kFileNotFound, 0x8603);
  });
  // The library's text stands between the error row and the prompt, on a row begun by its own line
  // break.
  EXPECT_EQ(kError63AtLine284 + "\r\n" + kFixtureText63 + kPressAnyKey, services_.screen);
  // The console form asks with a 260-byte buffer.
  services_.screen.clear();
  // For code 900 the fixture library answers with the size of the buffer it was given, which makes
  // that size visible on the screen.
  RunMain([] { RaiseRuntimeError(900, 0x0101); });
  EXPECT_NE(std::string::npos, services_.screen.find("\r\nsize=260\r\n")) << services_.screen;
}

TEST_F(ErrorReportTest, TheRecordAfterAnError) {
  RunMain([] {
    SetSourceLine(284);
    RaiseRuntimeError(error_code::kFileNotFound, 0x8603);
  });
  EXPECT_EQ("Dovrelt.cpp", RecordText("MODL"));
  EXPECT_EQ(284u, RecordNumber("LINE"));
  EXPECT_EQ(63u, RecordNumber("CODE"));
  // The location 0x8603 is recorded in two parts: everything above the low byte is FUNC (0x86),
  // the low byte is INFO (3).
  EXPECT_EQ(0x86u, RecordNumber("FUNC"));
  EXPECT_EQ(3u, RecordNumber("INFO"));
  // The time is the moment of the run, so only its shape can be checked here; ErrorReportTexts
  // checks fixed dates.
  EXPECT_TRUE(FitsPattern(RecordText("TIME"), "dddd/dd/dd dd:dd:dd")) << RecordText("TIME");
  EXPECT_EQ("\xE7\x8B\xAC\xE7\xAB\x8B\xE5\x9E\x8B", RecordText("MODE"));  // 独立型
  EXPECT_EQ(std::string("Dovrelt runtime ") + kProgramVersion, RecordText("RTL"));

  // The next report overwrites the values, and keeps what else is in the key.
  StoreValue apiError = DwordValue("APIERR", 2);
  ASSERT_TRUE(WriteUserStoreValues(&apiError, 1));
  RunMain([] {
    SetSourceLine(65535);
    // The largest 16-bit code and a location with its top bit set: 0xFFFFFF01 must split into
    // 0xFFFFFF and 1, which a signed shift or a narrower field would get wrong.
    RaiseRuntimeError(65535, 0xFFFFFF01);
  });
  EXPECT_EQ(65535u, RecordNumber("LINE"));
  EXPECT_EQ(65535u, RecordNumber("CODE"));
  EXPECT_EQ(0xFFFFFFu, RecordNumber("FUNC"));
  EXPECT_EQ(1u, RecordNumber("INFO"));
  EXPECT_EQ(2u, RecordNumber("APIERR"));
}

TEST_F(ErrorReportTest, AStoreThatCannotBeWrittenDoesNotStopTheReport) {
  std::filesystem::create_directories(record_);  // a folder in the record's place
  RunMain([] {
    SetSourceLine(284);
    RaiseRuntimeError(error_code::kFileNotFound, 0x8603);
  });
  // The screen is the same as with a working store: the failed write neither changes the report
  // nor raises an error of its own.
  EXPECT_EQ(kError63AtLine284 + kPressAnyKey, services_.screen);
}

ssize_t DiskFull(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(ErrorReportTest, AFullDiskKeepsThePreviousRecordAndTheReportGoesOn) {
  RunMain([] {
    SetSourceLine(284);
    RaiseRuntimeError(63, 0x8603);
  });
  // Taken after a first, successful report, so that the comparison below is with a real record and
  // not with an absent file.
  const std::string previous = ReadFileBytes(record_);
  services_.screen.clear();
  {
    SystemCallOverride seam;
    // Only the store's writing fails. The report's row goes to the double's screen and does not
    // pass through this call.
    seam.calls().write = &DiskFull;
    RunMain([] {
      SetSourceLine(12);
      RaiseRuntimeError(75, 0x8603);
    });
  }
  EXPECT_EQ(previous, ReadFileBytes(record_));
  // "\r\nDovrelt.cpp [12行]:エラー[75]"
  EXPECT_EQ("\r\nDovrelt.cpp [12\x8D\x73]:\x83\x47\x83\x89\x81\x5B[75]" + kPressAnyKey, services_.screen);
}

TEST_F(ErrorReportTest, CodeZeroOnlyResetsTheFloatingUnit) {
  bool after = false;
  RunMain([&] {
    uint16_t truncating = 0x0F7F;
    // Loads a control word whose rounding bits (10 and 11) are both set, which means rounding
    // toward zero on the x87. The raise then has something to undo.
    asm volatile("fldcw %0" : : "m"(truncating));
    RaiseRuntimeError(0, 0x1234);
    EXPECT_EQ(kX87StartControlWord, ReadFloatControlWord());
    // Reached because code 0 returns to the caller, unlike a real error: nothing is shown and no
    // record is written.
    after = true;
  });
  EXPECT_TRUE(after);
  EXPECT_EQ("", services_.screen);
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(ErrorReportTest, ASecondRaiseDuringTheReportIsIgnored) {
  int waits = 0;
  services_.onWait = [&] {
    ++waits;
    // Raised from inside the report's own wait. If it were reported too, it would wait for a key
    // again and come back here, so the raise has to return without effect.
    RaiseRuntimeError(error_code::kBadArgument, 0x0201);  // e.g. a service failing while the key is awaited
  };
  RunMain([] {
    SetSourceLine(284);
    RaiseRuntimeError(error_code::kFileNotFound, 0x8603);
  });
  EXPECT_EQ(1, waits);
  EXPECT_EQ(kError63AtLine284 + kPressAnyKey, services_.screen);
  // The record still holds the first error; the code raised during the wait has not replaced it.
  EXPECT_EQ(63u, RecordNumber("CODE"));
  EXPECT_EQ((std::vector<std::string>{"empty strings", "write", "wait", "close windows", "close channels",
                                      "empty strings"}),
            services_.events);
}

TEST_F(ErrorReportTest, BreakCodeGivesTheBreakReport) {
  RunMain([] {
    SetSourceLine(30);
    RaiseRuntimeError(error_code::kBreak, 0x0301);
  });
  // The break row has a wording of its own, with the module and line but no error code, and the
  // same prompt after it.
  EXPECT_EQ(
      "\r\n\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB5\x82\xBD Dovrelt.cpp[30\x8D\x73] " + kPressAnyKey,
      services_.screen);
  EXPECT_EQ(std::string::npos, services_.screen.find("[98]"));
  EXPECT_FALSE(std::filesystem::exists(record_));  // a break leaves no error record
}

TEST_F(ErrorReportTest, WithTheConsoleGoneTheReportIsABox) {
  InstallMessageLibrary();
  MessageBoxRecorder boxes;
  SetProgramName("Dovrelt");
  // With the console marked as gone, the three runs below must each produce one box and leave the
  // screen empty.
  services_.consoleUp = false;
  RunMain([] {
    SetSourceLine(284);
    RaiseRuntimeError(error_code::kFileNotFound, 0x8603);
  });
  RunMain([] { RaiseRuntimeError(900, 0x0101); });
  RunMain([] { RaiseRuntimeError(error_code::kOverflow, 0x0101); });  // a code the library does not know
  // Put back before the ASSERT, which leaves the test at once when it fails and would otherwise
  // carry the name into later tests.
  SetProgramName("");
  ASSERT_EQ(3u, boxes.boxes.size());
  EXPECT_EQ("Dovrelt.EXE", boxes.boxes[0].caption);
  EXPECT_EQ(MessageBoxIcon::Warning, boxes.boxes[0].icon);
  EXPECT_EQ(MessageBoxForm::ErrorReport, boxes.boxes[0].form);  // the box with a Help button
  // In a box the library's text follows a bare "\n" instead of the console's "\r\n", and there is
  // no prompt for a key.
  EXPECT_EQ(kError63AtLine284 + "\n" + kFixtureText63, boxes.boxes[0].text);
  // The line is 0 because this run sets none; the 284 of the run before is not carried over. The
  // box form asks the library with a 256-byte buffer, the console form with 260.
  EXPECT_EQ("\r\nDovrelt.cpp [0\x8D\x73]:\x83\x47\x83\x89\x81\x5B[900]\nsize=256", boxes.boxes[1].text);
  // Without a library text the row stands alone, with no line break after it.
  EXPECT_EQ("\r\nDovrelt.cpp [0\x8D\x73]:\x83\x47\x83\x89\x81\x5B[6]", boxes.boxes[2].text);
  EXPECT_EQ("", services_.screen);
}

TEST(ErrorReportTexts, RecordTime) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  } cases[] = {
      {2024, 7, 5, 9, 3, 7, "2024/07/05 09:03:07"},
      {1999, 12, 31, 23, 59, 59, "1999/12/31 23:59:59"},
      {2100, 1, 1, 0, 0, 0, "2100/01/01 00:00:00"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so July 2024 is stored as 124 and 6. The
    // formatter has to add both back and pad with zeros to get "2024/07/05".
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(c.expected, FormatRecordTime(t));
  }
}

}  // namespace
}  // namespace dovrelt

// The error report on Windows, through the real start-up in a child
// process: the error record in the registry, the message text from
// dovrelt-messages.dll found through the environment key, and the report of
// a processor exception with its record.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "build_info.hpp"
#include "platform/message_library.hpp"
#include "platform/user_store.hpp"
#include "support/scratch_folder.hpp"
#include "support/windows/build_folder.hpp"
#include "support/windows/windows_child_process.hpp"

namespace dovrelt {
namespace {

using testing_support::BuildFolder;
using testing_support::ReadFileBytes;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::WindowsChild;

constexpr wchar_t kEnvironmentKey[] = L"Software\\Dovrelt\\Environment";

// Sets (or removes) the per-user "RuntimeFolder" for one test.
class ScopedRuntimeFolder {
 public:
  ScopedRuntimeFolder(HKEY root, const std::wstring* folder, DWORD type = REG_SZ) : root_(root) {
    RegDeleteTreeW(root_, kEnvironmentKey);
    if (!folder) return;
    HKEY key = nullptr;
    RegCreateKeyExW(root_, kEnvironmentKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (type == REG_SZ) {
      RegSetValueExW(key, L"RuntimeFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                     static_cast<DWORD>((folder->size() + 1) * sizeof(wchar_t)));
    } else {
      DWORD number = 1;
      RegSetValueExW(key, L"RuntimeFolder", 0, type, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    RegCloseKey(key);
  }
  ~ScopedRuntimeFolder() { RegDeleteTreeW(root_, kEnvironmentKey); }

 private:
  HKEY root_;
};

std::wstring BuildFolderWithSeparator() { return BuildFolder().wstring() + L"\\"; }

class WindowsErrorRecordTest : public ::testing::Test {
 protected:
  WindowsErrorRecordTest() { RegDeleteTreeW(HKEY_CURRENT_USER, WideKey().c_str()); }
  ~WindowsErrorRecordTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, WideKey().c_str()); }

  // A key of this test's own, so that parallel tests keep their records apart.
  std::string Key() const {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("Software\\Dovrelt\\Test\\") + info->name();
  }
  std::wstring WideKey() const {
    std::string key = Key();
    return std::wstring(key.begin(), key.end());
  }
  std::string KeyPath() const { return "HKEY_CURRENT_USER\\" + Key(); }

  uint64_t Number(const char* name) const {
    uint64_t n = 0;
    EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(KeyPath(), name, &n)) << name;
    return n;
  }
  std::string Text(const char* name) const {
    std::string text;
    EXPECT_EQ(StoreRead::Ok, ReadStoreText(KeyPath(), name, &text)) << name;
    return text;
  }

  struct Run {
    DWORD status;
    std::string output;
    std::string errors;
  };
  Run RunProbe(const std::string& scenario, const std::string& commandName = "", const std::string& errorFile = "") {
    ScopedEnvironment record("DOVRELT_ERROR_RECORD", Key());
    WindowsChild probe((BuildFolder() / "run_probe.exe").string(), {scenario, file_}, commandName, errorFile);
    probe.CloseInput();  // the report's key wait then ends with the window gone
    Run run;
    run.status = probe.Finish(60000);
    run.output = probe.output;
    run.errors = probe.errorOutput;
    return run;
  }

  ScratchFolder scratch_;
  std::string file_ = scratch_ / "out.txt";
};

TEST_F(WindowsErrorRecordTest, Error63LeavesItsRecordInTheRegistry) {
  const Run run = RunProbe("error");
  EXPECT_EQ(1u, run.status);  // the error report's status
  EXPECT_NE(std::string::npos, run.output.find("\r\nDovrelt.cpp [284行]:エラー[63]\r\n")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\r\n任意のキーを押してください")) << run.output;
  EXPECT_EQ("Dovrelt.cpp", Text("MODL"));
  EXPECT_EQ(284u, Number("LINE"));
  EXPECT_EQ(63u, Number("CODE"));
  EXPECT_EQ(0x86u, Number("FUNC"));
  EXPECT_EQ(0x03u, Number("INFO"));
  EXPECT_TRUE(std::regex_match(Text("TIME"), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"))) << Text("TIME");
  EXPECT_EQ("独立型", Text("MODE"));
  EXPECT_EQ(std::string("Dovrelt runtime ") + kProgramVersion, Text("RTL"));
  // The run still closed its output file with the mark.
  EXPECT_EQ("A\r\n\x1A", ReadFileBytes(file_));
}

// A setting that is there but empty names no key: the record goes to the
// default key, not to the root of HKEY_CURRENT_USER.
TEST_F(WindowsErrorRecordTest, AnEmptySettingMeansTheDefaultKey) {
  const std::string defaultKey = "HKEY_CURRENT_USER\\Software\\Dovrelt\\ErrorRecord";
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Dovrelt\\ErrorRecord");
  {
    ScopedEnvironment record("DOVRELT_ERROR_RECORD", std::string());  // empty, in the child's block
    WindowsChild probe((BuildFolder() / "run_probe.exe").string(), {"error", file_});
    probe.CloseInput();
    probe.Finish(60000);
  }
  uint64_t code = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(defaultKey, "CODE", &code));
  EXPECT_EQ(63u, code);
  EXPECT_NE(StoreRead::Ok, ReadStoreNumber("HKEY_CURRENT_USER\\", "CODE", &code));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Dovrelt\\ErrorRecord");
  for (const wchar_t* name : {L"MODL", L"LINE", L"CODE", L"FUNC", L"INFO", L"TIME", L"MODE", L"RTL", L"APIERR"})
    RegDeleteValueW(HKEY_CURRENT_USER, name);  // what a record at the root would have left
}

TEST_F(WindowsErrorRecordTest, SystemErrorNumberIsKeptAsApiErr) {
  const Run run = RunProbe("oserror");
  EXPECT_EQ(1u, run.status);
  EXPECT_EQ(63u, Number("CODE"));
  EXPECT_EQ(0x20u, Number("FUNC"));
  EXPECT_EQ(0x08u, Number("INFO"));
  EXPECT_EQ(3u, Number("APIERR"));  // ERROR_PATH_NOT_FOUND
}

// The only test that sets the environment key (tests run in parallel).
TEST_F(WindowsErrorRecordTest, MessageTextComesFromTheLibraryOfTheEnvironmentKey) {
  const std::wstring good = BuildFolderWithSeparator();
  const std::wstring missing = L"C:\\no\\such\\folder\\";
  const std::wstring relative = L"relative\\";
  const std::wstring tooLong = L"C:\\" + std::wstring(245, L'a') + L"\\";  // 249 bytes
  // A library in the right place that lacks the lookup routine.
  ScratchFolder other;
  std::filesystem::copy_file(BuildFolder() / "fixture_without_lookup.dll", other.path() / kMessageLibraryFileName);
  const std::wstring withoutRoutine = other.path().wstring() + L"\\";
  // A library that gives a text of its own.
  ScratchFolder own;
  std::filesystem::copy_file(BuildFolder() / "fixture_one_text.dll", own.path() / kMessageLibraryFileName);
  const std::wstring ownText = own.path().wstring() + L"\\";
  // A UNC-form name (here of a local folder) is absolute too.
  const std::wstring unc = L"\\\\?\\" + good;
  const std::string kText63 =
      "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
  struct Case {
    const char* what;
    const std::wstring* machine;
    const std::wstring* user;
    DWORD userType;
    std::string text;  // empty: none found
  };
  const std::vector<Case> cases = {
      {"per user", nullptr, &good, REG_SZ, kText63},
      {"machine-wide", &good, nullptr, REG_SZ, kText63},
      {"machine-wide folder without the library, then per user", &missing, &good, REG_SZ, kText63},
      {"machine-wide before per user", &ownText, &good, REG_SZ, "fixture"},
      {"UNC folder", nullptr, &unc, REG_SZ, kText63},
      {"no setting", nullptr, nullptr, REG_SZ, ""},
      {"not a string", nullptr, &good, REG_DWORD, ""},
      {"relative folder", nullptr, &relative, REG_SZ, ""},
      {"library without the lookup routine", nullptr, &withoutRoutine, REG_SZ, ""},
      {"folder longer than 247 bytes", nullptr, &tooLong, REG_SZ, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRuntimeFolder machine(HKEY_LOCAL_MACHINE, c.machine);
    ScopedRuntimeFolder user(HKEY_CURRENT_USER, c.user, c.userType);
    char buffer[kConsoleMessageSize];
    EXPECT_EQ(!c.text.empty(), FindErrorText(63, buffer, sizeof buffer));
    EXPECT_EQ(c.text, std::string(buffer));
  }

  // A report shows the text on its own row.
  ScopedRuntimeFolder user(HKEY_CURRENT_USER, &good);
  const Run run = RunProbe("error");
  EXPECT_NE(std::string::npos,
            run.output.find("Dovrelt.cpp [284行]:エラー[63]\r\nファイルが見つかりません\r\n任意のキーを押してください"))
      << run.output;
}

TEST_F(WindowsErrorRecordTest, ProcessorExceptionEndsWithItsReportAndRecord) {
  // The name on the command line is not the program's name: the module's
  // own file name is.
  const Run run = RunProbe("crash", "C:\\elsewhere\\other.exe");
  EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), run.status);
  // The box goes to standard error (a pipe here), captioned with the window
  // title: the module's own file name without its extension.
  EXPECT_NE(std::string::npos,
            run.errors.find("(X) run_probe\r\n続行不可能なエラーが発生しました Dovrelt.cpp [70行]\r\n"))
      << run.errors;
  EXPECT_EQ("Dovrelt.cpp", Text("XMODL"));
  EXPECT_EQ(70u, Number("XLINE"));
  EXPECT_EQ(static_cast<uint64_t>(EXCEPTION_ACCESS_VIOLATION), Number("XCODE"));
  EXPECT_NE(~uint64_t{0}, Number("XADDR"));
  EXPECT_NE(0u, Number("XADDR"));
  EXPECT_EQ("独立型", Text("XMODE"));
  // Files are not closed on this path: no end-of-file mark.
  EXPECT_EQ("A\r\n", ReadFileBytes(file_));

  // Standard error redirected to a file takes the box's lines as a pipe does.
  const std::string errors = scratch_ / "errors.txt";
  std::filesystem::remove(file_);
  EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), RunProbe("crash", "", errors).status);
  EXPECT_NE(std::string::npos,
            ReadFileBytes(errors).find("(X) run_probe\r\n続行不可能なエラーが発生しました Dovrelt.cpp [70行]\r\n"))
      << ReadFileBytes(errors);
}

}  // namespace
}  // namespace dovrelt

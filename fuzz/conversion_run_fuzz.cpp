// A whole conversion run on a hostile CD: the sheet index and the sheet
// files are the input's bytes, the window the small edge window of the
// tests (25 cells over four sheets), and the run goes through the program's
// own main routine, run control and error report, with the console answered
// by a script. Whatever the CD holds, the run must end (normally, or with
// its error report) without a crash or a sanitizer's report, and every file
// it leaves must end with its end-of-file mark: no way out skips the close.
//
// The input: the index, then for each of the sheets 533945, 533946, 533955
// and 533944 its file, the parts separated by a 0x00 byte (a missing part
// is a missing file).
//
// The seed of a whole, valid CD (seed00) is 800 KB; scripts/fuzz.sh runs
// this target with -max_len=65536 (fuzz/conversion_run_fuzz.options), so the
// fuzzer starts from its first 64 KiB, a CD cut short, while the replay of
// the corpus runs it whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_run.hpp"
#include "io/channel_table.hpp"
#include "io/console_port.hpp"
#include "platform/user_store.hpp"
#include "run/error_report.hpp"
#include "run/program_name.hpp"
#include "run/run_control.hpp"
#include "run/run_services.hpp"
#include "values/extended.hpp"
#include "values/runtime_error.hpp"
#include "support/test_environment.hpp"
#include "values/string_stack.hpp"

using namespace dovrelt;
namespace fs = std::filesystem;

namespace {

const char* const kSheets[] = {"533945", "533946", "533955", "533944"};
// The base name is a path into the work folder (the folder libFuzzer runs
// in stays the current one: its corpus paths are relative to it).
std::string g_answers[] = {"r:", "35.750000012417637", "35.7486", "139.7518750001327", "139.7487500087591", ""};

// The console: the answers in turn, then the window closed.
class ScriptedConsole final : public ConsolePort {
 public:
  Designation CheckWindow() const override { return Designation::Ok; }
  uint16_t CursorColumn() const override { return column_; }
  void Write(const char* bytes, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\r' || bytes[i] == '\n') {
        column_ = 0;
      } else if (++column_ == ConsolePrintWidth) {
        column_ = 0;
      }
    }
  }
  LineRead ReadLine(char* buffer, size_t maximum, size_t* length) override {
    column_ = 0;
    *length = 0;
    if (next_ == sizeof g_answers / sizeof g_answers[0]) return LineRead::WindowGone;
    const std::string_view answer = g_answers[next_++];
    *length = answer.size() < maximum ? answer.size() : maximum;
    std::memcpy(buffer, answer.data(), *length);
    return LineRead::Taken;
  }
  bool KeyWaiting() const override { return false; }
  [[noreturn]] void EndRunWindowGone() override { TerminateRun(); }
  void Reset() { next_ = 0, column_ = 0; }

 private:
  size_t next_ = 0;
  uint16_t column_ = 0;
};

ScriptedConsole g_console;

struct Folders {
  fs::path root, cd, work;
};

// The folders, the drive, the settings and the run's bindings, once.
const Folders& SetUp() {
  static const Folders folders = [] {
    const fs::path made = testing_support::MakeTemporaryFolder();
    Folders f{made, made / "cd", made / "work"};
    fs::create_directories(f.work);
    static std::string root = f.root.string();
    std::atexit([] { std::filesystem::remove_all(root); });
    testing_support::SetEnvironmentValue("DOVRELT_DRIVES", ("r:" + f.cd.string()).c_str());
    testing_support::SetEnvironmentValue("XDG_CONFIG_HOME", (f.root / "config").c_str());
    testing_support::SetEnvironmentValue("DOVRELT_ERROR_RECORD", (f.root / "error-record").c_str());
    testing_support::SetEnvironmentValue("DOVRELT_MACHINE_ENVIRONMENT", "/nonexistent");
    testing_support::SetEnvironmentValue("DOVRELT_USER_ENVIRONMENT", "/nonexistent");
    g_answers[5] = (f.work / "out").string();
    SetProgramName("Dovrelt");
    ApplyOptionBlock(kBuiltInOptionBlock);
    PrepareUserStore();
    SetConsolePort(&g_console);
    RunServices services;
    services.consoleExists = [] { return true; };
    services.consoleWrite = [](const char* bytes, size_t count) { g_console.Write(bytes, count); };
    services.waitForAnyKey = [](const char*, size_t) {};
    services.handleWaitingMessages = [] { return false; };
    services.closeWindows = [] {};
    services.closeAllChannels = &CloseAllChannels;
    services.emptyStringStack = &EmptyStringStack;
    SetRunServices(services);
    SetRaiseHandler(&ReportingRaiseHandler);
    return f;
  }();
  return folders;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void MakeCd(const Folders& f, const uint8_t* data, size_t size) {
  fs::remove_all(f.cd);
  fs::create_directories(f.cd / "data" / "5339");
  std::vector<std::string_view> parts;
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      parts.emplace_back(text + start, i - start);
      start = i + 1;
    }
  }
  WriteFile(f.cd / "zumei.csv", parts[0]);
  for (size_t k = 1; k < parts.size() && k <= 4; ++k)
    WriteFile(f.cd / "data" / "5339" / (std::string(kSheets[k - 1]) + ".mem"), parts[k]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& f = SetUp();
  MakeCd(f, data, size);
  for (const auto& entry : fs::directory_iterator(f.work)) fs::remove(entry.path());
  g_console.Reset();
  ResetFloatUnit();
  RunUntilTerminated(&ConversionRun);
  // Every file the run left was closed with its mark.
  for (const auto& entry : fs::directory_iterator(f.work)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() || bytes.back() != '\x1A') std::abort();
  }
  return 0;
}

// The plain stream on Windows, through the real start-up in a child process:
// keys come in as UTF-8 lines (LF or CR LF) and reach the program as
// Shift-JIS through code page 932; what the console shows goes out as UTF-8,
// bytes unchanged (no CR LF translation by the C runtime).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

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

TEST(WindowsPlainStream, TypedLinesReachTheProgramAsShiftJisAndAreShownAsUtf8) {
  struct Case {
    std::string typed;
    std::string line;   // as the program stores it, Shift-JIS
    std::string shown;  // the prompt and the accepted line in the transcript
  };
  const std::vector<Case> cases = {
      {"abc\n", "abc", "? abc\r\n"},
      {"データ\r\n", "\x83\x66\x81\x5B\x83\x5E", "? データ\r\n"},
      {"ｶﾅ\r\n", "\xB6\xC5", "? ｶﾅ\r\n"},  // half-width katakana: one byte each
      {"x\x7Fy\n", "y", "? y\r\n"},        // the Delete character is Backspace
  };
  ScopedEnvironment record("DOVRELT_ERROR_RECORD", "Software\\Dovrelt\\Test\\PlainStream");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchFolder scratch;
    const std::string file = scratch / "out.txt";
    WindowsChild probe((BuildFolder() / "run_probe.exe").string(), {"input", file});
    probe.WriteInput(c.typed);
    probe.CloseInput();
    EXPECT_EQ(0u, probe.Finish(60000));
    // Line 20 asks with "? "; line 30 writes the line to the file.
    EXPECT_EQ("A\r\n" + c.line + "\r\n\x1A", ReadFileBytes(file));
    EXPECT_NE(std::string::npos, probe.output.find(c.shown)) << probe.output;
  }
}

}  // namespace
}  // namespace dovrelt

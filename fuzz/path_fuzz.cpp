// The path conversion: a Shift-JIS name made absolute the way the channels
// do it (drive letters through a fixed table, "." and ".." folded), and both
// encodings converted. A name converted to UTF-8 and back must come back as
// it was spelled when it was valid Shift-JIS of one spelling per character;
// a full path is absolute, has no "." or ".." left and fits its limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/drive_table.hpp"
#include "platform/file_system.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "platform/shift_jis_path.hpp"
#include "support/test_environment.hpp"

using namespace dovrelt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    testing_support::SetEnvironmentValue("DOVRELT_DRIVES", "r:/cd;d:relative/dir;c:/");
    testing_support::SetEnvironmentValue("HOME", "/home/fuzz");
    ReloadDriveTable();
    return true;
  }();
  (void)ready;
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  FullName full;
  if (PosixFileSystem().FullPath(name, full) == 0) {
    if (full.native.empty() || full.native[0] != '/') std::abort();
    if (full.shiftJis.size() > kMaxFullPathBytes) std::abort();
    size_t components = 0;
    ForEachPathComponent(full.native, [&](std::string_view part) {
      ++components;
      if (part == "." || part == "..") std::abort();
    });
    std::string back;
    if (ShiftJisToUtf8(full.shiftJis, back) != 0 || back != full.native) std::abort();
  }

  std::string utf8;
  if (ShiftJisToUtf8(name, utf8) == 0) {
    std::string again;
    if (Utf8ToShiftJis(utf8, again) != 0) std::abort();  // every character read has a spelling
    std::string twice;
    if (ShiftJisToUtf8(again, twice) != 0 || twice != utf8) std::abort();
  }
  std::string sjis;
  if (Utf8ToShiftJis(name, sjis) == 0) {
    std::string back;
    if (ShiftJisToUtf8(sjis, back) != 0) std::abort();
  }
  if (!EqualIgnoringCaseShiftJis(name, name) || !EqualIgnoringAsciiCase(name, name)) std::abort();
  return 0;
}

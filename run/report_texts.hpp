// The texts of the run's reports: the error report line, the break report,
// the key prompt that ends both, the error record's time and the runtime's
// names; and the texts of the processor-exception report, prepared in UTF-8
// ahead of the signal handler that shows them.
//
// Nothing here reports anything: the break procedure, the error report and
// the processor-exception report take their words from this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dovrelt {

// `RuntimeEdition`: 独立型
inline constexpr char kRuntimeEdition[] = "\x93\xC6\x97\xA7\x8C\x5E";
// `RuntimeVersion`.
inline constexpr char kRuntimeVersion[] = "Dovrelt runtime 1.0";

// The key prompt that ends both reports: CR LF 任意のキーを押してください
inline constexpr char kPressAnyKeyText[] =
    "\r\n\x94\x43\x88\xD3\x82\xCC\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";

// "\r\n%s [%u行]:エラー[%d]" for the module, the line and the code.
std::string FormatErrorReportLine(std::string_view module, uint16_t line, uint16_t code);

// "\r\n中断しました " module "[" line "行] " (the key prompt follows).
std::string FormatBreakReport(std::string_view module, uint16_t line);

// "%d/%02d/%02d %02d:%02d:%02d": year, month, day, hour, minute, second.
std::string FormatRecordTime(const std::tm& local);

// ---- the processor-exception report's texts ------------------------------------

// A UTF-8 text prepared outside the signal handler, in fixed storage.
struct PreparedText {
  char bytes[1024] = {};
  size_t length = 0;

  void Set(const std::string& text);
  std::string_view view() const { return {bytes, length}; }
};

struct FatalReportTexts {
  PreparedText caption;
  PreparedText head;     // 続行不可能なエラーが発生しました
  PreparedText unknown;  // (モジュール名不明)
  PreparedText lineEnd;  // 行]
  PreparedText edition;  // the `RuntimeEdition`
  PreparedText module;
  bool moduleKnown = false;
};

// Prepares the fixed texts and the caption (the console window's title, the
// `ProgramName`, up to 256 bytes).
void PrepareFatalReportTexts(std::string_view programName);

// Prepares the module name; `SetModule` calls it for the current module.
void PrepareFatalReportModule(std::string_view shiftJisName);

// What the handler shows; read only.
const FatalReportTexts& PreparedFatalReportTexts();

}  // namespace dovrelt

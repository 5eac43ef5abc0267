// The texts of the run's reports, Shift-JIS: the error report line, the
// break report, the key prompt that ends both, the error record's time, the
// runtime's names, the processor-exception report's words and start-up's
// failure boxes.
//
// Nothing here reports anything: the break procedure, the error report, the
// processor-exception report and start-up take their words from this file.
#pragma once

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

// ---- the processor-exception report (made UTF-8 ahead of the signal handler) ----

// 続行不可能なエラーが発生しました
inline constexpr char kFatalReportHeadText[] =
    "\x91\xB1\x8D\x73\x95\x73\x89\xC2\x94\x5C\x82\xC8\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD"
    "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// (モジュール名不明)
inline constexpr char kUnknownModuleText[] = "(\x83\x82\x83\x57\x83\x85\x81\x5B\x83\x8B\x96\xBC\x95\x73\x96\xBE)";
// 行]
inline constexpr char kLineEndText[] = "\x8D\x73]";

// ---- start-up's failure boxes -----------------------------------------------------

// ウィンドウをオープンできません
inline constexpr char kCannotOpenWindowText[] =
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9"
    "\x82\xF1";
// メモリが足りません
inline constexpr char kNotEnoughMemoryText[] = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";

}  // namespace dovrelt

// The runtime error report: the raise handler that start-up installs, the
// texts of the error and break reports, and the `ErrorRecord` left in the
// per-user error key.
//
// The handler declines every raise while an error is in progress (the raise
// then abandons the failing statement without a report). Otherwise it
// captures the code, the `SourceLine` and the current module, empties the
// string stack, and either hands the break code 98 to the break procedure or
// reports: the record, the report line, the message library's text on its
// own row, "任意のキーを押してください" and a key wait, then the termination
// sequence. With the console gone, the report is a message box instead.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "build_info.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {

inline constexpr uint16_t kBreakCode = 98;

// `RuntimeEdition`: 独立型
inline constexpr char kRuntimeEdition[] = "\x93\xC6\x97\xA7\x8C\x5E";
// `RuntimeVersion`.
inline constexpr char kRuntimeVersion[] = "Dovrelt runtime " DOVRELT_VERSION;

// The key prompt that ends both reports: CR LF 任意のキーを押してください
inline constexpr char kPressAnyKeyText[] =
    "\r\n\x94\x43\x88\xD3\x82\xCC\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";

// "\r\n%s [%u行]:エラー[%d]" for the module, the line and the code.
std::string FormatErrorReportLine(std::string_view module, uint16_t line, uint16_t code);

// "\r\n中断しました " module "[" line "行] " (the key prompt follows).
std::string FormatBreakReport(std::string_view module, uint16_t line);

// "%d/%02d/%02d %02d:%02d:%02d": year, month, day, hour, minute, second.
std::string FormatRecordTime(const std::tm& local);

// Writes MODL, LINE, CODE, FUNC, INFO, TIME, MODE and RTL. False when the
// store could not be written (the report goes on without it).
bool WriteErrorRecord(std::string_view module, uint16_t line, const RuntimeError& error, const std::tm& local);

// The raise handler of the run (see above).
void ReportingRaiseHandler(const RuntimeError& error);

// The report line of the last error report (empty before).
const std::string& LastReportLine();

}  // namespace dovrelt

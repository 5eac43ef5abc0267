// The runtime error report: the raise handler that start-up installs and the
// `ErrorRecord` left in the per-user error key (the report's texts are in
// report_texts.hpp).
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

#include "run/report_texts.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {

// Writes MODL, LINE, CODE, FUNC, INFO, TIME, MODE and RTL. False when the
// store could not be written (the report goes on without it).
bool WriteErrorRecord(std::string_view module, uint16_t line, const RuntimeError& error, const std::tm& local);

// The raise handler of the run (see above).
void ReportingRaiseHandler(const RuntimeError& error);

// The report line of the last error report (empty before).
const std::string& LastReportLine();

}  // namespace dovrelt

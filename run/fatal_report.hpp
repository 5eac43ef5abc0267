// The report of an unexpected processor exception: a stop box with
// "続行不可能なエラーが発生しました" followed by the module (or "(モジュール名不明)")
// and the line, then the `FatalErrorRecord` (XMODL, XLINE, XMODE, XRTL, XADDR,
// XCODE) in the per-user error key. It runs inside the signal handler, so
// everything it shows or writes is prepared in UTF-8 beforehand.
#pragma once

#include <string_view>

#include "platform/fatal_signal.hpp"

namespace dovrelt {

// Prepares the fixed texts and the caption (the console window's title, the
// `ProgramName`, up to 256 bytes), and from then on the current module as
// `SetModule` sets it. Start-up calls it once the name is known.
void PrepareFatalReport();

// Prepares the module name (the current module, as it is set).
void PrepareFatalReportModule(std::string_view shiftJisName);

// The report routine given to the processor-exception handler.
void ReportFatalException(const FatalException& exception);

// After the terminal is restored: the message once more on standard error,
// when the box was on the console's screen (which the restore takes away).
void RepeatFatalMessage(const FatalException& exception);

}  // namespace dovrelt

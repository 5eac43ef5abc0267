// The runtime error report and the error record.
#include "run/error_report.hpp"

#include "console/display_text.hpp"
#include "io/output_buffering.hpp"
#include "platform/local_time.hpp"
#include "platform/message_library.hpp"
#include "platform/user_store.hpp"
#include "run/exit_status.hpp"
#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/report_steps.hpp"
#include "run/run_control.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

// Turns a raise into a stored record, a report on the console or in a box, and the end of the run.
// The handler first takes down what it will name and marks the error as in progress, and only then
// calls services and the report, so raises made by those steps are declined. It ends in
// TerminateRun, which throws or exits and does not come back. The report line stays in the run
// state for later reading.
std::string& g_lastReportLine = g_runState.lastReportLine;

std::string_view CurrentModuleName() {
  const ModuleRecord* module = CurrentModule();
  return module ? module->name() : std::string_view();
}

void Report(const RuntimeError& error, uint16_t line, std::string_view module) {
  // The files show everything written before the error.
  FlushAllOutputQuietly();
  g_lastReportLine = FormatErrorReportLine(module, line, error.code);

  std::time_t now = std::time(nullptr);
  const std::tm local = LocalTime(now);
  WriteErrorRecord(module, line, error, local);

  const RunServices& services = CurrentRunServices();
  if (ConsoleIsUp(services)) {
    IgnoringDeclinedRaise([&] { services.consoleWrite(g_lastReportLine.data(), g_lastReportLine.size()); });
    char text[kConsoleMessageSize];
    if (FindErrorText(error.code, text, sizeof text)) {
      // Console rows bring their own leading CR LF, as the report line does. With no text found
      // for the code this row is left out, and the key wait still follows.
      std::string row = std::string("\r\n") + text;
      IgnoringDeclinedRaise([&] { services.consoleWrite(row.data(), row.size()); });
    }
    IgnoringDeclinedRaise([&] { services.waitForAnyKey(kPressAnyKeyText, sizeof kPressAnyKeyText - 1); });
  } else {
    std::string box = g_lastReportLine;
    char text[kMessageBoxMessageSize];
    if (FindErrorText(error.code, text, sizeof text)) {
      box += '\n';
      box += text;
    }
    ShowMessageBox(MessageCaption(), box, MessageBoxIcon::Warning, MessageBoxForm::ErrorReport);
  }
}

}  // namespace

bool WriteErrorRecord(std::string_view module, uint16_t line, const RuntimeError& error, const std::tm& local) {
  const std::string moduleText = DisplayUtf8(module);
  const std::string timeText = FormatRecordTime(local);
  const std::string editionText = DisplayUtf8(kRuntimeEdition);
  // The error's location packs two numbers: 0x0305 is stored as FUNC 3 and INFO 5.
  const StoreValue values[] = {
      TextValue("MODL", moduleText),
      DwordValue("LINE", line),
      DwordValue("CODE", error.code),
      DwordValue("FUNC", error.location >> 8),
      DwordValue("INFO", error.location & 0xFFu),
      TextValue("TIME", timeText),
      TextValue("MODE", editionText),
      TextValue("RTL", kRuntimeVersion),
  };
  return WriteUserStoreValues(values, sizeof values / sizeof values[0]);
}

void ReportingRaiseHandler(const RuntimeError& error) {
  if (ErrorInProgress()) return;  // declined: the raise abandons the statement
  const RuntimeError captured = error;
  const uint16_t line = SourceLine();
  const std::string_view module = CurrentModuleName();
  // Set before the first service call: a raise from a service re-enters this handler, which then
  // returns at its first check instead of starting a second report.
  SetErrorInProgress();

  const RunServices& services = CurrentRunServices();
  if (services.emptyStringStack) IgnoringDeclinedRaise(services.emptyStringStack);

  // A break does not come back from here, so it leaves no error record and does not get the exit
  // status set below.
  if (captured.code == error_code::kBreak) BreakProcedure();
  SetExitCode(exit_status::kErrorReported);
  Report(captured, line, module);
  SetTerminatingFlag();
  TerminateRun();
}

const std::string& LastReportLine() { return g_lastReportLine; }

}  // namespace dovrelt

// The runtime error report and the error record.
#include "run/error_report.hpp"

#include <cstdio>

#include "console/display_text.hpp"
#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/report_steps.hpp"
#include "run/run_control.hpp"
#include "platform/message_library.hpp"
#include "platform/user_store.hpp"

namespace dovrelt {
namespace {

std::string g_lastReportLine;

std::string_view CurrentModuleName() {
  const ModuleRecord* module = CurrentModule();
  return module ? module->name() : std::string_view();
}

void Report(const RuntimeError& error, uint16_t line, std::string_view module) {
  g_lastReportLine = FormatErrorReportLine(module, line, error.code);

  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  WriteErrorRecord(module, line, error, local);

  const RunServices& services = CurrentRunServices();
  if (ConsoleIsUp(services)) {
    IgnoringDeclinedRaise([&] { services.consoleWrite(g_lastReportLine.data(), g_lastReportLine.size()); });
    char text[kConsoleMessageSize];
    if (FindErrorText(error.code, text, sizeof text)) {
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
    ShowMessageBox(MessageCaption(), box, MessageBoxIcon::Warning);
  }
}

}  // namespace

std::string FormatErrorReportLine(std::string_view module, uint16_t line, uint16_t code) {
  std::string out(module.size() + 48, '\0');
  // "\r\n%s [%u行]:エラー[%d]"
  int n = std::snprintf(out.data(), out.size(), "\r\n%.*s [%u\x8D\x73]:\x83\x47\x83\x89\x81\x5B[%d]",
                        static_cast<int>(module.size()), module.data(), static_cast<unsigned>(line),
                        static_cast<int>(code));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string FormatBreakReport(std::string_view module, uint16_t line) {
  // "\r\n中断しました " module "[" line "行] "
  std::string out = "\r\n\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB5\x82\xBD ";
  out += module;
  out += '[';
  out += std::to_string(line);
  out += "\x8D\x73] ";
  return out;
}

std::string FormatRecordTime(const std::tm& local) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

bool WriteErrorRecord(std::string_view module, uint16_t line, const RuntimeError& error, const std::tm& local) {
  const std::string moduleText = DisplayUtf8(module);
  const std::string timeText = FormatRecordTime(local);
  const std::string editionText = DisplayUtf8(kRuntimeEdition);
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
  SetErrorInProgress();

  const RunServices& services = CurrentRunServices();
  if (services.emptyStringStack) IgnoringDeclinedRaise(services.emptyStringStack);

  if (captured.code == kBreakCode) BreakProcedure();
  Report(captured, line, module);
  SetTerminatingFlag();
  TerminateRun();
}

const std::string& LastReportLine() { return g_lastReportLine; }

}  // namespace dovrelt

// The processor-exception report, prepared ahead and made from the signal
// handler with fixed buffers only.
#include "run/fatal_report.hpp"

#include <cstring>
#include <string>

#include "platform/signal_safe_output.hpp"
#include "platform/standard_error.hpp"
#include "platform/user_store.hpp"
#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/report_texts.hpp"
#include "run/run_control.hpp"

namespace dovrelt {
namespace {

// The message, built in the handler, and whether its box was on the terminal.
char g_message[4096];
size_t g_messageLength = 0;
bool g_shownOnTerminal = false;

struct Builder {
  char* out;
  size_t capacity;
  size_t length = 0;
  void Put(std::string_view text) {
    size_t n = text.size() < capacity - length ? text.size() : capacity - length;
    std::memcpy(out + length, text.data(), n);
    length += n;
  }
  void PutNumber(unsigned n) {
    char digits[kDecimalDigitsCapacity];
    Put(std::string_view(digits, FormatDecimal(n, digits)));
  }
};

}  // namespace

void PrepareFatalReport() {
  PrepareFatalReportTexts(ProgramName());
  PrepareUserStore();
}

void ReportFatalException(const FatalException& exception) {
  const FatalReportTexts& texts = PreparedFatalReportTexts();
  const std::string_view module = texts.moduleKnown && CurrentModule() ? texts.module.view() : texts.unknown.view();
  const uint16_t line = SourceLine();

  // "続行不可能なエラーが発生しました %s [%u行]\r\n"
  Builder message{g_message, sizeof g_message};
  message.Put(texts.head.view());
  message.Put(" ");
  message.Put(module);
  message.Put(" [");
  message.PutNumber(line);
  message.Put(texts.lineEnd.view());
  message.Put("\r\n");
  g_messageLength = message.length;
  g_shownOnTerminal =
      ShowMessageBoxFromSignal(texts.caption.bytes, texts.caption.length, g_message, message.length, MessageBoxIcon::Stop);

  const StoreValue values[] = {
      TextValue("XMODL", module),
      DwordValue("XLINE", line),
      TextValue("XMODE", texts.edition.view()),
      TextValue("XRTL", kRuntimeVersion),
      QwordValue("XADDR", exception.address),
      DwordValue("XCODE", exception.code),
  };
  WriteUserStoreValues(values, sizeof values / sizeof values[0]);
}

void RepeatFatalMessage(const FatalException&) {
  if (!g_shownOnTerminal) return;
  WriteToStandardError(g_message, g_messageLength);
}

}  // namespace dovrelt

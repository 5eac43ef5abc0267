// The processor-exception report, prepared ahead and made from the signal
// handler with fixed buffers only.
#include "run/fatal_report.hpp"

#include <cstring>
#include <string>

#include "console/display_text.hpp"
#include "io/output_buffering.hpp"
#include "platform/signal_safe_output.hpp"
#include "platform/standard_error.hpp"
#include "platform/user_store.hpp"
#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/report_texts.hpp"
#include "run/run_control.hpp"

namespace dovrelt {
namespace {

// A UTF-8 text prepared outside the handler.
struct PreparedText {
  char bytes[1024] = {};
  size_t length = 0;

  void Set(const std::string& text) {
    length = text.size() < sizeof bytes ? text.size() : sizeof bytes - 1;
    // Never end in the middle of a UTF-8 character.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(bytes, text.data(), length);
  }
  std::string_view view() const { return {bytes, length}; }
};

// The report's state, kept out of `RunState` because the fatal handler
// reads and writes it: fixed storage, constant-initialised, no allocation.
struct FatalReportState {
  PreparedText caption;
  PreparedText head;     // 続行不可能なエラーが発生しました
  PreparedText unknown;  // (モジュール名不明)
  PreparedText lineEnd;  // 行]
  PreparedText edition;  // the `RuntimeEdition`
  PreparedText module;
  bool moduleKnown = false;

  // The message, built in the handler, and whether its box was on the terminal.
  char message[4096] = {};
  size_t messageLength = 0;
  bool shownOnTerminal = false;
};

// Crash-path state: prepared before any fault, read and written by the
// processor-exception handler; constant-initialised, outside `RunState`.
constinit FatalReportState g_report{};

PreparedText& g_caption = g_report.caption;
PreparedText& g_head = g_report.head;
PreparedText& g_unknown = g_report.unknown;
PreparedText& g_lineEnd = g_report.lineEnd;
PreparedText& g_edition = g_report.edition;
PreparedText& g_module = g_report.module;
bool& g_moduleKnown = g_report.moduleKnown;
char (&g_message)[4096] = g_report.message;
size_t& g_messageLength = g_report.messageLength;
bool& g_shownOnTerminal = g_report.shownOnTerminal;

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
  std::string title = ProgramName().substr(0, 256);
  g_caption.Set(DisplayUtf8(title));
  g_head.Set(DisplayUtf8(kFatalReportHeadText));
  g_unknown.Set(DisplayUtf8(kUnknownModuleText));
  g_lineEnd.Set(DisplayUtf8(kLineEndText));
  g_edition.Set(DisplayUtf8(kRuntimeEdition));
  PrepareUserStore();
  // From now on each current module is prepared as it is set (the one set
  // already too).
  SetCurrentModuleObserver(&PrepareFatalReportModule);
  if (const ModuleRecord* module = CurrentModule()) PrepareFatalReportModule(module->name());
}

void PrepareFatalReportModule(std::string_view shiftJisName) {
  g_module.Set(DisplayUtf8(shiftJisName));
  g_moduleKnown = true;
}

void ReportFatalException(const FatalException& exception) {
  WritePendingOutputFromSignal();
  const std::string_view module = g_moduleKnown && CurrentModule() ? g_module.view() : g_unknown.view();
  const uint16_t line = SourceLine();

  // "続行不可能なエラーが発生しました %s [%u行]\r\n"
  Builder message{g_message, sizeof g_message};
  message.Put(g_head.view());
  message.Put(" ");
  message.Put(module);
  message.Put(" [");
  message.PutNumber(line);
  message.Put(g_lineEnd.view());
  message.Put("\r\n");
  g_messageLength = message.length;
  g_shownOnTerminal =
      ShowMessageBoxFromSignal(g_caption.bytes, g_caption.length, g_message, message.length, MessageBoxIcon::Stop);

  const StoreValue values[] = {
      TextValue("XMODL", module),
      DwordValue("XLINE", line),
      TextValue("XMODE", g_edition.view()),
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

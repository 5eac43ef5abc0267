// The processor-exception report, prepared ahead and made from the signal
// handler with fixed buffers only.
#include "console/fatal_report.hpp"

#include <cstring>
#include <string>

#include "console/display_text.hpp"
#include "console/error_report.hpp"
#include "console/message_box.hpp"
#include "console/program_name.hpp"
#include "console/run_control.hpp"
#include "platform/signal_safe_output.hpp"
#include "platform/user_store.hpp"

namespace dovrelt {
namespace {

// A UTF-8 text prepared outside the handler.
struct PreparedText {
  char bytes[1024] = {};
  size_t length = 0;

  // Keeps at most 1023 bytes and records the count in length, so readers need no terminator. The
  // loop looks at the first dropped byte: if bytes 1021 to 1023 of a longer text hold one
  // three-byte character, length falls from 1023 to 1021 and the whole character goes.
  void Set(const std::string& text) {
    length = text.size() < sizeof bytes ? text.size() : sizeof bytes - 1;
    // Never end in the middle of a UTF-8 character.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(bytes, text.data(), length);
  }
  std::string_view view() const { return {bytes, length}; }
};

PreparedText g_caption;
PreparedText g_head;     // 続行不可能なエラーが発生しました
PreparedText g_unknown;  // (モジュール名不明)
PreparedText g_lineEnd;  // 行]
PreparedText g_edition;  // the `RuntimeEdition`
PreparedText g_module;
bool g_moduleKnown = false;

// The message, built in the handler, and whether its box was on the terminal.
char g_message[4096];
size_t g_messageLength = 0;
bool g_shownOnTerminal = false;

struct Builder {
  char* out;
  size_t capacity;
  size_t length = 0;
  void Put(std::string_view text) {
    // Text that does not fit is cut, not refused: with 4090 of 4096 bytes used, a 10-byte text
    // adds 6. length never exceeds capacity, so the subtraction cannot wrap.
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

// Must run before ReportFatalException can be entered, because DisplayUtf8 allocates; the handler
// then only reads the finished buffers. Without this call the fixed texts stay empty.
void PrepareFatalReport() {
  std::string title = ProgramName().substr(0, 256);
  g_caption.Set(DisplayUtf8(title));
  g_head.Set(DisplayUtf8("\x91\xB1\x8D\x73\x95\x73\x89\xC2\x94\x5C\x82\xC8\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD"
                         "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"));
  g_unknown.Set(DisplayUtf8("(\x83\x82\x83\x57\x83\x85\x81\x5B\x83\x8B\x96\xBC\x95\x73\x96\xBE)"));
  g_lineEnd.Set(DisplayUtf8("\x8D\x73]"));
  g_edition.Set(DisplayUtf8(kRuntimeEdition));
  PrepareUserStore();
}

void PrepareFatalReportModule(std::string_view shiftJisName) {
  g_module.Set(DisplayUtf8(shiftJisName));
  g_moduleKnown = true;
}

void ReportFatalException(const FatalException& exception) {
  // A prepared name is used only while CurrentModule() is also set; otherwise the unknown-module
  // text goes into both the message and the record.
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
  // The length and g_message outlive this call so that RepeatFatalMessage can write the same bytes
  // again.
  g_messageLength = message.length;
  g_shownOnTerminal =
      ShowMessageBoxFromSignal(g_caption.bytes, g_caption.length, g_message, message.length, MessageBoxIcon::Stop);

  // Built only after the box call returns, so the message comes before the attempt to store the
  // record.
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
  // Also false before any report, when there is no message to repeat.
  if (!g_shownOnTerminal) return;
  WriteAll(kStandardErrorFd, g_message, g_messageLength);
}

}  // namespace dovrelt

// The report texts, and the processor-exception report's texts prepared ahead.
#include "run/report_texts.hpp"

#include <cstdio>
#include <cstring>

#include "console/display_text.hpp"

namespace dovrelt {
namespace {

FatalReportTexts g_fatalTexts;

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

void PreparedText::Set(const std::string& text) {
  length = text.size() < sizeof bytes ? text.size() : sizeof bytes - 1;
  // Never end in the middle of a UTF-8 character.
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(bytes, text.data(), length);
}

void PrepareFatalReportTexts(std::string_view programName) {
  std::string title(programName.substr(0, 256));
  g_fatalTexts.caption.Set(DisplayUtf8(title));
  g_fatalTexts.head.Set(DisplayUtf8("\x91\xB1\x8D\x73\x95\x73\x89\xC2\x94\x5C\x82\xC8\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD"
                                    "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"));
  g_fatalTexts.unknown.Set(DisplayUtf8("(\x83\x82\x83\x57\x83\x85\x81\x5B\x83\x8B\x96\xBC\x95\x73\x96\xBE)"));
  g_fatalTexts.lineEnd.Set(DisplayUtf8("\x8D\x73]"));
  g_fatalTexts.edition.Set(DisplayUtf8(kRuntimeEdition));
}

void PrepareFatalReportModule(std::string_view shiftJisName) {
  g_fatalTexts.module.Set(DisplayUtf8(shiftJisName));
  g_fatalTexts.moduleKnown = true;
}

const FatalReportTexts& PreparedFatalReportTexts() { return g_fatalTexts; }

}  // namespace dovrelt

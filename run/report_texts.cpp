// The report texts that are made from a module, a line, a code or a time.
#include "run/report_texts.hpp"

#include <cstdio>

namespace dovrelt {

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

}  // namespace dovrelt

// Shift-JIS and UTF-16 for the console window, always with code page 932:
// the process's own code page follows the locale (1252 under an English
// one), and the program's text is Shift-JIS whatever the locale.
#include "platform/windows/win32_window.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt::win32 {

std::wstring ShiftJisToWide(const char* bytes, size_t count) {
  std::wstring wide;
  if (count == 0) return wide;
  int units = MultiByteToWideChar(kShiftJisCodePage, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (units <= 0) return wide;
  wide.resize(static_cast<size_t>(units));
  MultiByteToWideChar(kShiftJisCodePage, 0, bytes, static_cast<int>(count), wide.data(), units);
  return wide;
}

size_t WideToShiftJis(const wchar_t* units, size_t count, char* out) {
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, units, static_cast<int>(count), out, 2, nullptr,
                              &usedDefault);
  if (n <= 0 || usedDefault) return 0;
  return static_cast<size_t>(n);
}

}  // namespace dovrelt::win32

// Shift-JIS names and UTF-8 text on Windows: code page 932 to UTF-16 to
// UTF-8 and back, through the system's own tables.
#include <cerrno>

#include "platform/shift_jis_path.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {

int ShiftJisToUtf8(std::string_view shiftJis, std::string& out) {
  std::wstring wide;
  if (!WideFromCodePage(shiftJis, kShiftJisCodePage, wide) || !CodePageFromWide(wide, CP_UTF8, out)) {
    out.clear();
    return EILSEQ;
  }
  return 0;
}

int Utf8ToShiftJis(std::string_view utf8, std::string& out) {
  std::wstring wide;
  if (!WideFromCodePage(utf8, CP_UTF8, wide) || !CodePageFromWide(wide, kShiftJisCodePage, out)) {
    out.clear();
    return EILSEQ;
  }
  return 0;
}

}  // namespace dovrelt

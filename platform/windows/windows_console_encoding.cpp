// Console characters between Shift-JIS and UTF-8 on Windows: one character
// at a time through UTF-16, with code page 932 named explicitly.
#include "platform/console_encoding.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {
namespace {

// One character from `fromPage` to `toPage`; 0 when it has no form there.
size_t ConvertOne(const uint8_t* in, size_t count, UINT fromPage, UINT toPage, char* out, size_t room) {
  wchar_t wide[2];
  int units = MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(in),
                                  static_cast<int>(count), wide, 2);
  if (units <= 0) return 0;
  std::string bytes;
  if (!CodePageFromWide(std::wstring_view(wide, static_cast<size_t>(units)), toPage, bytes)) return 0;
  if (bytes.empty() || bytes.size() > room) return 0;
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i];
  return bytes.size();
}

}  // namespace

ConsoleEncoding::ConsoleEncoding() = default;
ConsoleEncoding::~ConsoleEncoding() = default;

size_t ConsoleEncoding::CharacterToUtf8(const uint8_t* shiftJis, size_t count, char* out) const {
  if (count == 1 && shiftJis[0] < 0x80) {
    out[0] = static_cast<char>(shiftJis[0]);
    return 1;
  }
  return ConvertOne(shiftJis, count, kShiftJisCodePage, CP_UTF8, out, 4);
}

size_t ConsoleEncoding::CharacterToShiftJis(const uint8_t* utf8, size_t count, char* out) const {
  if (count == 1 && utf8[0] < 0x80) {
    out[0] = static_cast<char>(utf8[0]);
    return 1;
  }
  return ConvertOne(utf8, count, CP_UTF8, kShiftJisCodePage, out, 2);
}

}  // namespace dovrelt

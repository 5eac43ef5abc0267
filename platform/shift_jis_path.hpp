// Shift-JIS file names on a UTF-8 file system.
// The program's names are Shift-JIS bytes in which "\" and "/" both separate
// path components. These helpers convert between that encoding (code page 932,
// through iconv) and the file system's UTF-8, and walk a Shift-JIS path so
// that the second byte of a double-byte character (which may be 0x5C, the
// backslash) is never taken for a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dovrelt {

inline bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline bool IsPathSeparator(char byte) { return byte == '\\' || byte == '/'; }

// Both return 0, or EILSEQ when the text holds a byte sequence the other
// encoding cannot represent (an incomplete double-byte character included),
// or ENOMEM. `out` is replaced.
int ShiftJisToUtf8(std::string_view shiftJis, std::string& out);
int Utf8ToShiftJis(std::string_view utf8, std::string& out);

// Calls `visit(component)` for every non-empty component of a Shift-JIS
// path, in order. Separators inside double-byte characters are not
// separators.
template <class Visit>
void ForEachPathComponent(std::string_view path, Visit&& visit) {
  size_t start = 0;
  size_t i = 0;
  while (i < path.size()) {
    unsigned char byte = static_cast<unsigned char>(path[i]);
    if (IsShiftJisLeadByte(byte) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (IsPathSeparator(path[i])) {
      if (i > start) visit(path.substr(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  if (path.size() > start) visit(path.substr(start));
}

// Whether two Shift-JIS texts are equal when ASCII letters are compared
// without regard to case. Double-byte characters compare exactly (their
// second byte may look like an ASCII letter but is not one).
bool EqualIgnoringCaseShiftJis(std::string_view a, std::string_view b);

// The same for UTF-8 texts, where every byte of a multi-byte character is
// above 0x7F, so plain ASCII folding is safe.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace dovrelt

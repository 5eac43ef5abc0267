// Text between the program's byte encodings and the UTF-16 of the wide
// Windows calls. Shift-JIS is code page 932, always named explicitly: the
// process's ANSI code page is whatever the machine is set to.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace dovrelt {

inline constexpr UINT kShiftJisCodePage = 932;

// `text` in `codePage` as UTF-16. Strict: false when a byte sequence is not
// valid in the code page (an incomplete double-byte character included).
bool WideFromCodePage(std::string_view text, UINT codePage, std::wstring& out);

// UTF-16 as `codePage` bytes. Strict: false when a character has no form in
// the code page (no best-fit substitutes, no default character).
bool CodePageFromWide(std::wstring_view text, UINT codePage, std::string& out);

// Lenient forms for display: what cannot be converted becomes "?".
std::wstring DisplayWide(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace dovrelt

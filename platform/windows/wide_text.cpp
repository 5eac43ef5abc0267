// Code page conversions for the wide Windows calls.
#include "platform/windows/wide_text.hpp"

namespace dovrelt {

// Strict conversion in two passes, one to measure and one to fill, both with MB_ERR_INVALID_CHARS
// so that a bad byte sequence fails the call instead of being replaced.
bool WideFromCodePage(std::string_view text, UINT codePage, std::wstring& out) {
  out.clear();
  // The conversion call reports a length of zero as an error, so empty text has to succeed here,
  // before the test on `n`.
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  // With no output buffer the call only counts units: the Shift-JIS bytes 82 A0 give 1. As the
  // length is explicit, no NUL is counted.
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), n) == n;
}

bool CodePageFromWide(std::wstring_view text, UINT codePage, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  // UTF-8 takes neither best-fit nor a default character; it refuses lone
  // surrogates with WC_ERR_INVALID_CHARS instead.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  // For UTF-8 the system call fails if it is given a place for this flag, so the pointer must be
  // null there.
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  int n = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, usedDefaultOut);
  // Outside UTF-8, a character the code page lacks does not fail the call; it only sets
  // `usedDefault`, so the count alone proves nothing.
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), n, nullptr, usedDefaultOut);
  return n == static_cast<int>(out.size()) && !usedDefault;
}

std::wstring DisplayWide(std::string_view utf8) {
  std::wstring out;
  if (utf8.empty()) return out;
  const int length = static_cast<int>(utf8.size());
  // Flags of 0 let malformed bytes be replaced rather than refused. An empty result means either
  // empty input or a failed call.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), n);
  return out;
}

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  if (text.empty()) return out;
  const int length = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace dovrelt

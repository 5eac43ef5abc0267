// Process start on Windows: the system's error dialogs off, and the
// executable's path from the module itself.
#include <windows.h>

#include "platform/process_start.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {

void SuppressSystemErrorDialogs() {
  // No "insert a disk" box for an empty CD drive and no box for a file that
  // cannot be opened: both become ordinary failed opens.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string ExecutablePath(const char*) {
  wchar_t path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
  if (n == 0 || n >= sizeof path / sizeof path[0]) return {};
  return Utf8FromWide(std::wstring_view(path, n));
}

}  // namespace dovrelt

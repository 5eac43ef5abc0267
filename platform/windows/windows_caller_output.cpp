// The answer to the caller on Windows (--help, --version, the usage line).
//
// The program is of the window subsystem: it has no console of its own, and
// one started from Explorer has no standard handles either. In this order:
//   1. a standard handle that is a file, a pipe or a character device (the
//      caller redirected it, or handed down its console) is written to, and
//      a failed write there is the answer's failure;
//   2. else the console of the parent process (cmd.exe, PowerShell), when
//      there is one, is attached to and written to;
//   3. else the text is shown in a message box captioned with the program's
//      name (information for --help and --version, stop for the usage line).
#include <windows.h>

#include <string>

#include "platform/caller_output.hpp"

namespace dovrelt {
namespace {

bool WriteAllTo(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    DWORD chunk = text.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(text.size());
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

bool WritableStandardHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

// The console's own line ends.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 32);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool WriteToParentConsole(std::string_view text) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  bool written = false;
  if (console != INVALID_HANDLE_VALUE) {
    // The caller's prompt is already there: the answer starts on a line of
    // its own.
    written = WriteAllTo(console, WithCrLf("\n" + std::string(text)));
    CloseHandle(console);
  }
  FreeConsole();
  return written;
}

std::wstring BoxCaption() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, n < MAX_PATH ? n : 0);
  size_t slash = name.find_last_of(L"\\/:");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  if (name.empty()) name = L"dovrelt";
  return name + L".EXE";
}

bool ShowInBox(std::string_view text, CallerStream stream) {
  std::wstring wide(text.begin(), text.end());  // ASCII
  while (!wide.empty() && wide.back() == L'\n') wide.pop_back();
  UINT icon = stream == CallerStream::Output ? MB_ICONINFORMATION : MB_ICONSTOP;
  return MessageBoxW(nullptr, wide.c_str(), BoxCaption().c_str(), MB_OK | icon | MB_SETFOREGROUND) != 0;
}

}  // namespace

bool TellCaller(std::string_view text, CallerStream stream) {
  if (text.empty()) return true;
  HANDLE handle = GetStdHandle(stream == CallerStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (WritableStandardHandle(handle)) return WriteAllTo(handle, text);
  if (WriteToParentConsole(text)) return true;
  return ShowInBox(text, stream);
}

}  // namespace dovrelt

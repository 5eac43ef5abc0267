// Choosing the console's backend on Windows.
//
// The plain stream is taken when standard input or output is a pipe or a
// file, which is how scripts and the tests drive the program; otherwise the
// console is the program's own window (when it cannot be made, the start-up
// says why in a box). The program is of the window subsystem, so it has no
// text console of its own: when only one of the two is redirected from
// cmd.exe, the other one is the caller's console, attached to here. When
// the other one is a text console, the stream sets the console's code pages
// to UTF-8 for its text and puts them back at the end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <new>

#include "platform/console_backend.hpp"
#include "platform/restore_terminal.hpp"
#include "platform/windows/win32_window_backend.hpp"
#include "platform/windows/windows_signal_path_state.hpp"

namespace dovrelt {
namespace {

// Signal-path state (windows_signal_path_state.hpp): the crash path's
// terminal restore puts them back.
UINT& g_savedInputPage = g_windowsSignalPath.savedInputPage;
UINT& g_savedOutputPage = g_windowsSignalPath.savedOutputPage;

bool IsPipeOrFile(DWORD which) {
  DWORD type = GetFileType(GetStdHandle(which));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// No usable handle at all (a window-subsystem program is given none unless
// its caller hands them down). A character device such as NUL is usable.
bool IsMissing(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

// The side of the stream that is not redirected, when the program has no
// handle for it: the console of the process that started the program
// (`dovrelt.exe < answers.txt` typed into cmd.exe), opened as CONIN$ or
// CONOUT$ under the C library's descriptor. Without such a console the side
// stays missing: its reads end the input, its writes go nowhere.
void ReachCallersConsole() {
  const bool input = !IsPipeOrFile(STD_INPUT_HANDLE) && !IsConsole(STD_INPUT_HANDLE);
  const bool output = !IsPipeOrFile(STD_OUTPUT_HANDLE) && !IsConsole(STD_OUTPUT_HANDLE);
  if (!input && !output) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  bool used = (input && IsConsole(STD_INPUT_HANDLE)) || (output && IsConsole(STD_OUTPUT_HANDLE));
  if (input && IsMissing(STD_INPUT_HANDLE) && std::freopen("CONIN$", "rb", stdin) != nullptr) {
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin))));
    used = true;
  }
  if (output && IsMissing(STD_OUTPUT_HANDLE) && std::freopen("CONOUT$", "wb", stdout) != nullptr) {
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    used = true;
  }
  if (!used) FreeConsole();
}

std::unique_ptr<ConsoleBackend> OpenWindow(volatile std::sig_atomic_t* breakFlag, ConsoleOpenFailure* failure) {
  WindowOpenFailure why = WindowOpenFailure::None;
  std::unique_ptr<ConsoleBackend> window;
  try {
    window = OpenWindowBackend(breakFlag, &why);
  } catch (const std::bad_alloc&) {
    why = WindowOpenFailure::WindowNotCreated;
  }
  if (!window && failure) {
    *failure = why == WindowOpenFailure::WindowNotCreated ? ConsoleOpenFailure::NotEnoughMemory
                                                          : ConsoleOpenFailure::CannotOpenWindow;
  }
  return window;
}

}  // namespace

std::unique_ptr<ConsoleBackend> OpenConsoleBackend(volatile std::sig_atomic_t* breakFlag,
                                                   ConsoleOpenFailure* failure) {
  const bool redirected = IsPipeOrFile(STD_INPUT_HANDLE) || IsPipeOrFile(STD_OUTPUT_HANDLE);
  if (redirected) ReachCallersConsole();
  // Bytes pass unchanged: no CR LF translation, and 0x1A is not the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (!redirected) return OpenWindow(breakFlag, failure);
  if (IsConsole(STD_OUTPUT_HANDLE) && g_savedOutputPage == 0) {
    g_savedOutputPage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
  }
  if (IsConsole(STD_INPUT_HANDLE) && g_savedInputPage == 0) {
    g_savedInputPage = GetConsoleCP();
    SetConsoleCP(CP_UTF8);
  }
  return OpenPlainStreamBackend(_fileno(stdin), _fileno(stdout), breakFlag);
}

// A Windows console has no raw terminal mode to take over.
std::unique_ptr<ConsoleBackend> OpenTerminalBackend(int, int, volatile std::sig_atomic_t*) { return nullptr; }

void RestoreTerminal() noexcept {
  if (g_savedOutputPage != 0) SetConsoleOutputCP(g_savedOutputPage);
  if (g_savedInputPage != 0) SetConsoleCP(g_savedInputPage);
  g_savedOutputPage = 0;
  g_savedInputPage = 0;
}

}  // namespace dovrelt

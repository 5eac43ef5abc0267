// Choosing the console's backend on Windows.
//
// The plain stream is taken when standard input or output is a pipe or a
// file, which is how scripts and the tests drive the program; otherwise the
// console is the program's own window (when it cannot be made, the start-up
// says why in a box). When the other one of the two is a text console, the
// stream sets the console's code pages to UTF-8 for its text and puts them
// back at the end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <new>

#include "platform/console_backend.hpp"
#include "platform/restore_terminal.hpp"
#include "platform/windows/win32_window_backend.hpp"

namespace dovrelt {
namespace {

UINT g_savedInputPage = 0;
UINT g_savedOutputPage = 0;

bool IsPipeOrFile(DWORD which) {
  DWORD type = GetFileType(GetStdHandle(which));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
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
  // Bytes pass unchanged: no CR LF translation, and 0x1A is not the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (!IsPipeOrFile(STD_INPUT_HANDLE) && !IsPipeOrFile(STD_OUTPUT_HANDLE)) return OpenWindow(breakFlag, failure);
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

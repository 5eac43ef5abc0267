// Choosing the console's backend on Windows.
//
// The plain stream is taken when standard input or output is a pipe or a
// file, which is how scripts and the tests drive the program. The console
// window proper is built apart from this file; until it is wired in, a run
// on a real console takes the plain stream too, with the console's code
// pages set to UTF-8 for the stream's text and put back at the end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/console_backend.hpp"
#include "platform/restore_terminal.hpp"

namespace dovrelt {
namespace {

UINT g_savedInputPage = 0;
UINT g_savedOutputPage = 0;

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::unique_ptr<ConsoleBackend> OpenConsoleBackend(volatile std::sig_atomic_t* breakFlag) {
  // Bytes pass unchanged: no CR LF translation, and 0x1A is not the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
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

// Message boxes on Windows: MessageBoxW, unless standard error is a pipe or a
// file (a script or a test drives the run), where the box's lines go there
// instead, as on a POSIX system without a terminal. Nothing is read back
// from standard error.
#include <windows.h>

#include "platform/message_terminal.hpp"
#include "platform/signal_safe_output.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {
namespace {

bool StandardErrorIsRedirected() {
  DWORD type = GetFileType(GetStdHandle(STD_ERROR_HANDLE));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

}  // namespace

MessageTerminal OpenMessageTerminal() noexcept {
  MessageTerminal terminal;
  terminal.handle = kStandardErrorFd;
  terminal.controlling = false;
  return terminal;
}

void WriteMessageTerminal(const MessageTerminal& terminal, const char* bytes, size_t count) noexcept {
  WriteAll(terminal.handle, bytes, count);
}

void AwaitAcknowledgement(const MessageTerminal&) noexcept {}

void CloseMessageTerminal(MessageTerminal&) noexcept {}

SystemMessageBox ShowSystemMessageBox(const char* caption, size_t captionLength, const char* text,
                                      size_t textLength, bool stopIcon, bool systemModal) noexcept {
  if (StandardErrorIsRedirected()) return SystemMessageBox::None;
  DWORD saved = GetLastError();
  std::wstring wideCaption = DisplayWide(std::string_view(caption, captionLength));
  std::wstring wideText = DisplayWide(std::string_view(text, textLength));
  UINT style = MB_OK | MB_SETFOREGROUND | (stopIcon ? MB_ICONSTOP : MB_ICONWARNING) |
               (systemModal ? MB_SYSTEMMODAL : MB_TASKMODAL);
  bool shown = MessageBoxW(GetActiveWindow(), wideText.c_str(), wideCaption.c_str(), style) != 0;
  SetLastError(saved);
  return shown ? SystemMessageBox::Acknowledged : SystemMessageBox::NotShown;
}

}  // namespace dovrelt

// Message boxes on Windows: MessageBoxW, unless standard error is a pipe or a
// file (a script or a test drives the run), where the box's lines go there
// instead, as on a POSIX system without a terminal.
#include <windows.h>

#include "platform/message_box_display.hpp"
#include "platform/signal_safe_output.hpp"
#include "platform/windows/wide_text.hpp"

namespace dovrelt {
namespace {

bool StandardErrorIsRedirected() {
  DWORD type = GetFileType(GetStdHandle(STD_ERROR_HANDLE));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

}  // namespace

bool PresentMessageBox(const char* caption, size_t captionLength, const char* text, size_t textLength, bool stopIcon,
                       bool systemModal) {
  if (StandardErrorIsRedirected()) {
    WriteAll(kStandardErrorFd, stopIcon ? "\r\n(X) " : "\r\n(!) ", 6);
    WriteAll(kStandardErrorFd, caption, captionLength);
    WriteAll(kStandardErrorFd, "\r\n", 2);
    WriteAll(kStandardErrorFd, text, textLength);
    WriteAll(kStandardErrorFd, "\r\n", 2);
    return false;
  }
  std::wstring wideCaption = DisplayWide(std::string_view(caption, captionLength));
  std::wstring wideText = DisplayWide(std::string_view(text, textLength));
  UINT style = MB_OK | MB_SETFOREGROUND | (stopIcon ? MB_ICONSTOP : MB_ICONWARNING) |
               (systemModal ? MB_SYSTEMMODAL : MB_TASKMODAL);
  return MessageBoxW(GetActiveWindow(), wideText.c_str(), wideCaption.c_str(), style) != 0;
}

}  // namespace dovrelt

// Message boxes on Windows: the system's boxes in the run's forms (the
// window's message-box file), unless standard error is a pipe or a file (a
// script or a test drives the run), where the box's lines go there instead,
// as on a POSIX system without a terminal. Nothing is read back from
// standard error.
#include <windows.h>

#include "platform/message_terminal.hpp"
#include "platform/signal_safe_output.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_message_box.hpp"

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
                                      size_t textLength, SystemBoxForm form) noexcept {
  if (StandardErrorIsRedirected()) return SystemMessageBox::None;
  DWORD saved = GetLastError();
  WindowBoxForm windowForm = WindowBoxForm::BreakReport;
  switch (form) {
    case SystemBoxForm::StartUpFailure: windowForm = WindowBoxForm::StartUpFailure; break;
    case SystemBoxForm::Warning: windowForm = WindowBoxForm::BreakReport; break;
    case SystemBoxForm::ErrorReport: windowForm = WindowBoxForm::ErrorReport; break;
    case SystemBoxForm::FatalReport: windowForm = WindowBoxForm::FatalReport; break;
  }
  try {
    ShowWindowMessageBoxWide(windowForm, DisplayWide(std::string_view(caption, captionLength)),
                             DisplayWide(std::string_view(text, textLength)));
  } catch (...) {
    SetLastError(saved);
    return SystemMessageBox::NotShown;  // no memory for the box's texts
  }
  SetLastError(saved);
  return SystemMessageBox::Acknowledged;
}

}  // namespace dovrelt

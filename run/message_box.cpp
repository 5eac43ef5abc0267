// Message boxes: the system's own box where the platform has one, else the
// lines drawn on the terminal.
#include "run/message_box.hpp"

#include <string>

#include "console/display_text.hpp"
#include "platform/message_terminal.hpp"
#include "run/run_state_data.hpp"

namespace dovrelt {
namespace {

void WriteText(const MessageTerminal& out, const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  WriteMessageTerminal(out, text, n);
}

// Line ends become CR LF, so that the lines also stand straight on a
// terminal left in raw mode; a CR LF in the text stays one line end.
void WriteLines(const MessageTerminal& out, const char* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    WriteMessageTerminal(out, text + start, i - start);
    WriteMessageTerminal(out, "\r\n", 2);
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  WriteMessageTerminal(out, text + start, length - start);
}

SystemBoxForm SystemFormOf(MessageBoxIcon icon, MessageBoxForm form) {
  if (form == MessageBoxForm::ErrorReport) return SystemBoxForm::ErrorReport;
  return icon == MessageBoxIcon::Stop ? SystemBoxForm::StartUpFailure : SystemBoxForm::Warning;
}

bool Present(const char* caption, size_t captionLength, const char* text, size_t textLength,
             MessageBoxIcon icon, SystemBoxForm form) {
  switch (ShowSystemMessageBox(caption, captionLength, text, textLength, form)) {
    case SystemMessageBox::Acknowledged: return true;
    case SystemMessageBox::NotShown: return false;
    case SystemMessageBox::None: break;
  }
  MessageTerminal out = OpenMessageTerminal();
  WriteText(out, icon == MessageBoxIcon::Stop ? "\r\n(X) " : "\r\n(!) ");
  WriteLines(out, caption, captionLength);
  WriteMessageTerminal(out, "\r\n", 2);
  WriteLines(out, text, textLength);
  if (out.controlling) {
    WriteText(out, "\r\n[OK] ");
    AwaitAcknowledgement(out);
    WriteMessageTerminal(out, "\r\n", 2);
    CloseMessageTerminal(out);
    return true;
  }
  WriteMessageTerminal(out, "\r\n", 2);
  return false;
}

void PresentOnTerminal(std::string_view caption, std::string_view text, MessageBoxIcon icon, MessageBoxForm form) {
  std::string captionUtf8 = DisplayUtf8(caption);
  std::string textUtf8 = DisplayUtf8(text);
  Present(captionUtf8.data(), captionUtf8.size(), textUtf8.data(), textUtf8.size(), icon, SystemFormOf(icon, form));
}



}  // namespace

void ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon, MessageBoxForm form) {
  (g_runState.messageBoxPresenter ? g_runState.messageBoxPresenter : &PresentOnTerminal)(caption, text, icon, form);
}

bool ShowMessageBoxFromSignal(const char* captionUtf8, size_t captionLength, const char* textUtf8,
                              size_t textLength, MessageBoxIcon icon) {
  // Only the processor-exception report shows its box from here, and that
  // box keeps the whole desktop waiting.
  return Present(captionUtf8, captionLength, textUtf8, textLength, icon, SystemBoxForm::FatalReport);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  MessageBoxPresenter old = g_runState.messageBoxPresenter;
  g_runState.messageBoxPresenter = presenter;
  if (old == nullptr) old = &PresentOnTerminal;
  return old;
}

}  // namespace dovrelt


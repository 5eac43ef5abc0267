// Message boxes: the run's captions and texts, shown by the platform.
#include "console/message_box.hpp"

#include <string>

#include "console/display_text.hpp"
#include "platform/message_box_display.hpp"

namespace dovrelt {
namespace {

void PresentOnTerminal(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  std::string captionUtf8 = DisplayUtf8(caption);
  std::string textUtf8 = DisplayUtf8(text);
  PresentMessageBox(captionUtf8.data(), captionUtf8.size(), textUtf8.data(), textUtf8.size(),
                    icon == MessageBoxIcon::Stop);
}

MessageBoxPresenter g_presenter = &PresentOnTerminal;

}  // namespace

void ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  g_presenter(caption, text, icon);
}

bool ShowMessageBoxFromSignal(const char* captionUtf8, size_t captionLength, const char* textUtf8,
                              size_t textLength, MessageBoxIcon icon) {
  // Only the processor-exception report shows its box from here, and that
  // box keeps the whole desktop waiting.
  return PresentMessageBox(captionUtf8, captionLength, textUtf8, textLength, icon == MessageBoxIcon::Stop,
                           /*systemModal=*/true);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  MessageBoxPresenter old = g_presenter;
  g_presenter = presenter ? presenter : &PresentOnTerminal;
  return old;
}

}  // namespace dovrelt


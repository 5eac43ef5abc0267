// `CopyScreenText`: the screen as plain text for the clipboard.
#include "console/screen_buffer.hpp"

namespace dovrelt {

std::string CopyScreenText(const ScreenBuffer& buffer) {
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) {
    int end = ScreenColumns;
    while (end > 0 && buffer.Cell(row, end - 1).byte == 0x20) --end;
    if (end == 0) continue;
    for (int column = 0; column < end; ++column) text += static_cast<char>(buffer.Cell(row, column).byte);
    text += "\r\n";
  }
  return text;
}

}  // namespace dovrelt

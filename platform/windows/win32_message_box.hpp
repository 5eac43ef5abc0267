// The message boxes of the run on Windows, one function per form. Texts and
// captions are the program's Shift-JIS; they are shown through the wide
// calls, converted with code page 932.
//
//   StartUpFailure    stop icon; the boxes of a start-up that cannot go on
//                     ("ウィンドウをオープンできません", "メモリが足りません",
//                     "システムに異常があります")
//   ClipboardFailure  stop icon ("クリップボードをオープンできません")
//   ErrorReport       warning icon and a Help button, owned by the process's
//                     active window while there is one
//   BreakReport       warning icon (the break report once the window is gone)
//   FatalReport       stop icon, system-modal, owned by the console window
//                     and captioned with its title while it exists (the
//                     caption given is used only when it does not)
//
// Each returns when the box has been closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrelt {

enum class WindowBoxForm : uint8_t { StartUpFailure, ClipboardFailure, ErrorReport, BreakReport, FatalReport };

void ShowWindowMessageBox(WindowBoxForm form, std::string_view caption, std::string_view text);

// The same with caption and text already in UTF-16.
void ShowWindowMessageBoxWide(WindowBoxForm form, std::wstring caption, const std::wstring& text);

// Whether a console window is open (the fatal report's owner and caption).
bool ConsoleWindowOpen();

}  // namespace dovrelt

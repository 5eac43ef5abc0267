// The Windows message boxes of the run control, the error report and the
// console window.
#include "platform/windows/win32_message_box.hpp"

#include <string>

#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform_state.hpp"

namespace dovrelt {
namespace {

// What the Help button of the error report shows.
constexpr wchar_t ErrorHelpText[] =
    L"[ ] の中は、エラーの起きたプログラムの行番号とエラー番号です。\n"
    L"OK を押すとプログラムは終了し、開いていたファイルは閉じられます。";

// The error report's, for its Help box.
std::wstring& Caption = CurrentWindowsPlatformState().errorBoxCaption;

// Runs while MessageBoxIndirectW is still waiting, so the report stays open behind the help box.
// It gets no caption of its own and reads the shared Caption instead.
void CALLBACK OnErrorHelp(LPHELPINFO) {
  MessageBoxW(GetActiveWindow(), ErrorHelpText, Caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

bool ConsoleWindowOpen() { return win32::ConsoleWindowHandle() != nullptr; }

void ShowWindowMessageBox(WindowBoxForm form, std::string_view caption, std::string_view text) {
  // The views are passed with their lengths, as they need not end with a NUL; the wide strings
  // supply the one MessageBoxW needs.
  ShowWindowMessageBoxWide(form, win32::ShiftJisToWide(caption.data(), caption.size()),
                           win32::ShiftJisToWide(text.data(), text.size()));
}

// The caption is taken by value because the FatalReport case may replace it.
void ShowWindowMessageBoxWide(WindowBoxForm form, std::wstring wideCaption, const std::wstring& wideText) {
  switch (form) {
    case WindowBoxForm::StartUpFailure:
    case WindowBoxForm::ClipboardFailure:
      // Before the window exists the handle is null, which gives a box without an owner.
      MessageBoxW(win32::ConsoleWindowHandle(), wideText.c_str(), wideCaption.c_str(), MB_OK | MB_ICONSTOP);
      return;
    case WindowBoxForm::BreakReport:
      MessageBoxW(GetActiveWindow(), wideText.c_str(), wideCaption.c_str(), MB_OK | MB_ICONWARNING);
      return;
    case WindowBoxForm::ErrorReport: {
      // Set before the box opens, since OnErrorHelp can run during the call below.
      Caption = wideCaption;
      MSGBOXPARAMSW box{};
      box.cbSize = sizeof box;
      box.hwndOwner = GetActiveWindow();
      box.hInstance = GetModuleHandleW(nullptr);
      box.lpszText = wideText.c_str();
      box.lpszCaption = wideCaption.c_str();
      box.dwStyle = MB_OK | MB_ICONWARNING | MB_HELP;
      // Without a callback, the Help button would send WM_HELP to the owner.
      box.lpfnMsgBoxCallback = &OnErrorHelp;
      MessageBoxIndirectW(&box);
      return;
    }
    case WindowBoxForm::FatalReport: {
      HWND owner = win32::ConsoleWindowHandle();
      wchar_t title[257] = {};
      // GetWindowTextW returns 0 for an empty title too, and the given caption then stays. Titles
      // over 256 units are cut.
      if (owner && GetWindowTextW(owner, title, 257) > 0) wideCaption = title;
      MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
      return;
    }
  }
}

}  // namespace dovrelt

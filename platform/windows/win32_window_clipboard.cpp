// The system menu's copy commands: "コピー(&Y)" with "テキスト(&T)" (the
// screen text) and "テキスト/グラフィック(&M)" (the screen text and a
// picture of the grid).
//
// A command is handed to the model as its copy key (F12); the model makes
// the screen text and gives it back through `CopyToClipboard`, which puts it
// on the clipboard as Shift-JIS text (with the Japanese locale, so that a
// program that converts it knows the code page) and as Unicode text, and,
// when the picture was asked for, a bitmap of the grid as the window shows
// it at full size. When the clipboard cannot be opened, a box says so.
#include <cstring>
#include <string>

#include "platform/windows/win32_message_box.hpp"
#include "platform/windows/win32_window.hpp"

namespace dovrelt::win32 {
namespace {

constexpr LCID JapaneseLocale = 0x0411;

// "クリップボードをオープンできません"
constexpr char ClipboardFailureText[] =
    "\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b\x83\x68\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1";

// Copies `count` bytes into a movable global block for the clipboard.
HGLOBAL GlobalCopy(const void* data, size_t count) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count);
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, data, count);
  GlobalUnlock(block);
  return block;
}

void SetClipboardBlock(UINT format, HGLOBAL block) {
  if (block && SetClipboardData(format, block) == nullptr) GlobalFree(block);
}

}  // namespace

void Win32Window::AddCopyMenu() {
  HMENU system = GetSystemMenu(window_, FALSE);
  if (system == nullptr) return;
  HMENU copy = CreatePopupMenu();
  if (copy == nullptr) return;
  AppendMenuW(copy, MF_STRING, CopyTextCommand, L"テキスト(&T)");
  AppendMenuW(copy, MF_STRING, CopyPictureCommand, L"テキスト/グラフィック(&M)");
  AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(system, MF_POPUP, reinterpret_cast<UINT_PTR>(copy), L"コピー(&Y)");
}

bool Win32Window::OnMenuCommand(UINT command) {
  if (command != CopyTextCommand && command != CopyPictureCommand) return false;
  nextCopy_ = command == CopyPictureCommand ? CopyForm::TextAndPicture : CopyForm::Text;
  PushKey(PlatformKey::F12);
  return true;
}

HBITMAP Win32Window::PictureOfGrid() const {
  const int width = ScreenColumns * cellWidth_;
  const int height = ScreenRows * cellHeight_;
  HDC screen = GetDC(window_);
  if (screen == nullptr) return nullptr;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
  if (picture) {
    HGDIOBJ previous = SelectObject(memory, picture);
    PaintCells(memory, 0, ScreenRows - 1, 0, ScreenColumns - 1, 0, 0);
    SelectObject(memory, previous);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(window_, screen);
  return picture;
}

void Win32Window::ShowClipboardFailure() const {
  std::string caption = titleBytes_ + ".EXE";
  ShowWindowMessageBox(WindowBoxForm::ClipboardFailure, caption, ClipboardFailureText);
}

bool Win32Window::CopyToClipboard(const char* shiftJis, size_t count) {
  const CopyForm form = nextCopy_;
  nextCopy_ = CopyForm::Text;
  if (window_ == nullptr) return false;
  // Another program may hold the clipboard for a moment.
  bool open = false;
  for (int attempt = 0; attempt < 5 && !(open = OpenClipboard(window_) != 0); ++attempt) Sleep(20);
  if (!open) {
    ShowClipboardFailure();
    return false;
  }
  EmptyClipboard();
  std::string text(shiftJis, count);
  SetClipboardBlock(CF_TEXT, GlobalCopy(text.c_str(), text.size() + 1));
  std::wstring wide = ShiftJisToWide(shiftJis, count);
  SetClipboardBlock(CF_UNICODETEXT, GlobalCopy(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)));
  SetClipboardBlock(CF_LOCALE, GlobalCopy(&JapaneseLocale, sizeof JapaneseLocale));
  if (form == CopyForm::TextAndPicture) {
    HBITMAP picture = PictureOfGrid();
    if (picture && SetClipboardData(CF_BITMAP, picture) == nullptr) DeleteObject(picture);
  }
  CloseClipboard();
  return true;
}

}  // namespace dovrelt::win32

// The console window's state, shared by the files that make it up:
//   win32_window_backend.cpp    class, creation, the message loop, closing
//   win32_window_paint.cpp      font, cell size, painting, scrolling, caret
//   win32_window_keys.cpp       keyboard, input method and mouse messages
//   win32_window_clipboard.cpp  the system menu's copy commands
//   win32_window_text.cpp       Shift-JIS <-> UTF-16 with code page 932
//
// Only these files see this header; everything else uses the backend
// interface of win32_window_backend.hpp.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console_backend.hpp"

namespace dovrelt::win32 {

// System menu command numbers: below 0xF000 and with the lowest four bits
// clear, as the system menu requires.
inline constexpr UINT CopyTextCommand = 0x0110;
inline constexpr UINT CopyPictureCommand = 0x0120;

inline constexpr int GridCells = ScreenColumns * ScreenRows;

// ---------------------------------------------------------------------------
// Text conversion (win32_window_text.cpp)
// ---------------------------------------------------------------------------

// Shift-JIS to UTF-16 with code page 932, whatever the process's code page.
std::wstring ShiftJisToWide(const char* bytes, size_t count);
// One UTF-16 character (one unit, or a surrogate pair) as Shift-JIS into
// `out` (room for 2 bytes). 0 when it has no Shift-JIS form.
size_t WideToShiftJis(const wchar_t* units, size_t count, char* out);

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

// What the menu command asked the next copy to carry.
enum class CopyForm : uint8_t { Text, TextAndPicture };

class Win32Window final : public ConsoleBackend {
 public:
  Win32Window(HINSTANCE instance, volatile std::sig_atomic_t* breakFlag);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates and shows the window; false when it could not be created.
  bool Create();

  // ----- ConsoleBackend -----
  void Present(const ConsoleFrame& frame) override;
  void WriteStream(const char*, size_t) override {}
  void Beep() override { MessageBeep(MB_OK); }
  void SetTitle(const char* shiftJis, size_t count) override;
  void SetMouseReporting(bool on) override { mouseReporting_ = on; }
  bool CopyToClipboard(const char* shiftJis, size_t count) override;
  bool PollEvent(ConsoleEvent* event, bool wait) override;
  // What the window holds is seen at once; the thread's message queue is
  // asked at some pumps only (`PumpLooks`), as a peek costs more than the
  // statements between two pumps: a message waits a few milliseconds at
  // most during a computation.
  bool EventMayBeWaitingAtPump() override { return eventCount_ != 0 || quit_ || pumpLooks_.Due(); }
  void Close() override;

  // ----- the window procedure's share -----
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // Events handed out by `PollEvent`, in arrival order. A fixed ring: a
  // message never allocates. When it is full, the key is dropped with the
  // beep, as a full `KeyQueue` would.
  static constexpr size_t EventCapacity = 512;
  void PushEvent(const ConsoleEvent& event);
  void PushByte(uint8_t byte);
  void PushBytes(const char* bytes, size_t count);  // all or none
  void PushKey(PlatformKey key);
  bool PopEvent(ConsoleEvent* event);

  // win32_window_paint.cpp
  bool ChooseFont();
  void PaintCells(HDC dc, int firstRow, int lastRow, int firstColumn, int lastColumn, int originX,
                  int originY) const;
  void OnPaint();
  void InvalidateCells(int row, int firstColumn, int lastColumn);
  void MoveViewUp(int rows);
  void UpdateScrollBars();
  bool updatingScrollBars_ = false;
  void OnScroll(int bar, WORD request);
  void ScrollViewTo(int column, int row);
  void PlaceCaret();
  SIZE CaretSize() const;
  void OnFocus(bool gained);
  void KeepCompositionAtCaret();
  SIZE FullWindowSize() const;
  RECT CellRect(int row, int firstColumn, int lastColumn) const;

  // win32_window_keys.cpp
  bool OnKeyDown(WPARAM key);
  void OnKeyUp(WPARAM key);
  void OnCharacter(wchar_t unit);
  void OnImeCharacter(WPARAM character);

  // win32_window_clipboard.cpp
  void AddCopyMenu();
  bool OnMenuCommand(UINT command);
  HBITMAP PictureOfGrid() const;
  void ShowClipboardFailure() const;

  HINSTANCE instance_;
  volatile std::sig_atomic_t* breakFlag_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  LOGFONTW logFont_{};
  int cellWidth_ = 8;
  int cellHeight_ = 16;

  // What the window shows (the last frame given), and the caret.
  ScreenCell cells_[GridCells];
  uint16_t cursorColumn_ = 0;
  uint16_t cursorRow_ = 0;
  bool caretWanted_ = false;  // the model asks for it (input awaited)
  bool overwriteCaret_ = false;  // a line is typed in overwrite mode
  bool caretCreated_ = false;
  SIZE caretSize_{0, 0};  // of the caret created
  bool caretShownNow_ = false;
  bool focused_ = false;

  // The view over the grid when the window is smaller: the first column and
  // row shown.
  int viewColumn_ = 0;
  int viewRow_ = 0;

  bool mouseReporting_ = false;
  bool quit_ = false;          // the quit message was seen
  bool closingQuietly_ = false;  // `Close` is destroying the window
  wchar_t highSurrogate_ = 0;
  CopyForm nextCopy_ = CopyForm::Text;
  std::string titleBytes_;  // Shift-JIS, for the caption of the clipboard box
  std::wstring title_;

  ConsoleEvent events_[EventCapacity];
  size_t eventRead_ = 0;
  size_t eventCount_ = 0;
  PumpLooks pumpLooks_;
};

// The console window of the run, while it exists (for the boxes that it owns).
HWND ConsoleWindowHandle();

}  // namespace dovrelt::win32

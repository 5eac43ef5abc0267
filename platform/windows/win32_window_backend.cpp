// The console window: its class, its creation and placement, the message
// loop behind `PollEvent`, and closing.
//
// Closing the window (close box, system menu, WM_CLOSE) destroys it and
// posts the quit message; `PollEvent` turns the quit message into a HangUp
// event, after which every call reports HangUp again. `Close` (the end of
// the run) destroys the window without posting anything, so that a message
// box shown afterwards is not ended at once by a waiting quit message.
#include "platform/windows/win32_window_backend.hpp"

#include "platform/console_signals.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_signal_path_state.hpp"

namespace dovrelt {
namespace win32 {
namespace {

constexpr wchar_t ClassName[] = L"DovreltConsoleWindow";
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;

// Signal-path state (windows_signal_path_state.hpp): the fatal report's box
// is owned by the window.
HWND& g_consoleWindow = g_windowsSignalPath.consoleWindow;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(window, message, wParam, lParam);
}

// The class, once per process: black background, double-clicks, the
// program's icon (resource 1) or the system's application icon.
bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW existing;
  if (GetClassInfoExW(instance, ClassName, &existing)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = ClassName;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

HWND ConsoleWindowHandle() { return g_consoleWindow; }

Win32Window::Win32Window(HINSTANCE instance, volatile std::sig_atomic_t* breakFlag)
    : instance_(instance), breakFlag_(breakFlag) {
  // Ctrl+C and Ctrl+Break typed into the text console the process may have
  // been started from are the break key, through the console's one handler.
  InstallConsoleSignals(breakFlag_, false);
}

Win32Window::~Win32Window() {
  Close();
  RemoveConsoleSignals();
  if (font_) DeleteObject(font_);
}

bool Win32Window::Create() {
  if (!ChooseFont()) return false;
  SIZE size = FullWindowSize();
  // Top-left corner of the screen; the size shows the whole grid.
  window_ = CreateWindowExW(0, ClassName, title_.c_str(), WindowStyle, 0, 0, size.cx, size.cy, nullptr,
                            nullptr, instance_, this);
  if (window_ == nullptr) return false;
  g_consoleWindow = window_;
  AddCopyMenu();
  // The first ShowWindow with SW_SHOWDEFAULT takes the show state the
  // process was started with.
  ShowWindow(window_, SW_SHOWDEFAULT);
  UpdateScrollBars();
  UpdateWindow(window_);
  return true;
}

void Win32Window::SetTitle(const char* shiftJis, size_t count) {
  titleBytes_.assign(shiftJis, count);
  title_ = ShiftJisToWide(shiftJis, count);
  if (window_) SetWindowTextW(window_, title_.c_str());
}

void Win32Window::Close() {
  if (window_ == nullptr) return;
  closingQuietly_ = true;
  DestroyWindow(window_);
  window_ = nullptr;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

void Win32Window::PushEvent(const ConsoleEvent& event) {
  if (eventCount_ == EventCapacity) {
    Beep();
    return;
  }
  events_[(eventRead_ + eventCount_) % EventCapacity] = event;
  ++eventCount_;
}

void Win32Window::PushByte(uint8_t byte) {
  ConsoleEvent event;
  event.kind = ConsoleEvent::Kind::Byte;
  event.byte = byte;
  PushEvent(event);
}

void Win32Window::PushKey(PlatformKey key) {
  ConsoleEvent event;
  event.kind = ConsoleEvent::Kind::Key;
  event.key = key;
  event.shift = GetKeyState(VK_SHIFT) < 0;
  PushEvent(event);
}

void Win32Window::PushBytes(const char* bytes, size_t count) {
  if (EventCapacity - eventCount_ < count) {
    Beep();
    return;
  }
  for (size_t i = 0; i < count; ++i) PushByte(static_cast<uint8_t>(bytes[i]));
}

bool Win32Window::PopEvent(ConsoleEvent* event) {
  if (eventCount_ == 0) return false;
  *event = events_[eventRead_];
  eventRead_ = (eventRead_ + 1) % EventCapacity;
  --eventCount_;
  return true;
}

// Messages are taken from the thread's queue only here. With `wait`, the
// call blocks in GetMessage until a message has produced an event.
bool Win32Window::PollEvent(ConsoleEvent* event, bool wait) {
  for (;;) {
    if (PopEvent(event)) return true;
    if (quit_) {
      *event = ConsoleEvent{};
      event->kind = ConsoleEvent::Kind::HangUp;
      return true;
    }
    MSG message;
    if (wait) {
      BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0 || got == -1) {
        quit_ = true;
        continue;
      }
    } else {
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
      if (message.message == WM_QUIT) {
        quit_ = true;
        continue;
      }
    }
    // Ctrl+Break is taken from its key message; translating it as well
    // would deliver the break a second time as the character 3.
    bool controlBreak = message.message == WM_KEYDOWN && message.wParam == VK_CANCEL;
    if (!controlBreak) TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// ---------------------------------------------------------------------------
// The window procedure
// ---------------------------------------------------------------------------

LRESULT Win32Window::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      window_ = window;
      break;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every pixel of the client area is painted by OnPaint
    case WM_GETMINMAXINFO: {
      // Never larger than the size that shows the whole grid.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      SIZE full = FullWindowSize();
      limits->ptMaxTrackSize.x = full.cx;
      limits->ptMaxTrackSize.y = full.cy;
      limits->ptMaxSize = limits->ptMaxTrackSize;
      limits->ptMaxPosition.x = 0;
      limits->ptMaxPosition.y = 0;
      return 0;
    }
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) return 0;
      UpdateScrollBars();
      return 0;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_SETFOCUS:
      OnFocus(true);
      return 0;
    case WM_KILLFOCUS:
      OnFocus(false);
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) return 0;
      break;
    case WM_KEYUP:
      OnKeyUp(wParam);
      return 0;
    case WM_CHAR:
      OnCharacter(static_cast<wchar_t>(wParam));
      return 0;
    case WM_IME_CHAR:
      OnImeCharacter(wParam);
      return 0;
    case WM_IME_STARTCOMPOSITION:
      KeepCompositionAtCaret();
      break;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      if (mouseReporting_) {
        ConsoleEvent event;
        event.kind = ConsoleEvent::Kind::DoubleClick;
        PushEvent(event);
      }
      return 0;
    // Windows delivers a command of the system menu's submenu as
    // WM_SYSCOMMAND; Wine delivers it as WM_COMMAND.
    case WM_SYSCOMMAND:
      if (OnMenuCommand(static_cast<UINT>(wParam & 0xFFF0))) return 0;
      break;
    case WM_COMMAND:
      if (lParam == 0 && OnMenuCommand(LOWORD(wParam))) return 0;
      break;
    case WM_CLOSE:
      // Always allowed, never questioned.
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (caretCreated_) {
        DestroyCaret();
        caretCreated_ = false;
      }
      if (g_consoleWindow == window_) g_consoleWindow = nullptr;
      if (!closingQuietly_) PostQuitMessage(0);
      window_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win32

std::unique_ptr<ConsoleBackend> OpenWindowBackend(volatile std::sig_atomic_t* breakFlag,
                                                  WindowOpenFailure* failure) {
  if (failure) *failure = WindowOpenFailure::None;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!win32::RegisterWindowClass(instance)) {
    if (failure) *failure = WindowOpenFailure::ClassNotRegistered;
    return nullptr;
  }
  auto window = std::make_unique<win32::Win32Window>(instance, breakFlag);
  if (!window->Create()) {
    if (failure) *failure = WindowOpenFailure::WindowNotCreated;
    return nullptr;
  }
  return window;
}

}  // namespace dovrelt

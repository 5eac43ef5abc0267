// A short dialogue in the console window, for the window tests and the
// screenshots: the window backend driven by the console's own window model
// and line editor.
//
//   two title lines, a drive prompt (an edited line), a latitude prompt
//   that asks again until the answer is a number, a computation that pumps
//   messages as the statement hook does (every 11th step), an error report
//   with its wait for any key, and a last prompt.
//
// It tells what happened on standard output, one line each, so that a test
// can follow it: "line N: <text as UTF-8>" for every accepted line, then
// "computed", "reported", "end"; or "break" after the break report, or
// "window-gone" when the window was closed. The exit status is 0 on every
// way out, as the program's.
//
//   window_probe [--compute STEPS]   (300 steps of about a millisecond)
//   window_probe --geometry
//
// The second form checks the window's sizes instead and tells them:
// "origin X,Y" and "full W H" (window rectangle, client area), "larger W H"
// (the client area after asking for a larger window), "smaller W H
// COLUMNS ROWS" (client area and scroll-bar pages after making it smaller),
// "scrolled COLUMN ROW" (view position after a page right and a scroll to
// the bottom), "restored W H COLUMN ROW" (back at full size); then it writes
// thirty numbered lines (the grid scrolls), a line while minimised,
// restores the window and computes until closed.
//   window_probe --boxes
// shows the message-box forms one after the other (error report, break
// report, fatal report, start-up failure), telling "box FORM" before each.
//   window_probe --caret
// writes thirty lines (the grid scrolls) and asks two lines, the second one
// after the window was made smaller and its view scrolled to the bottom
// right ("view scrolled COLUMN ROW": the first cell shown). While it waits
// it tells, whenever they change, the caret and the input method's
// composition form read back from the system:
// "caret X,Y WxH composition STYLE X,Y font HEIGHT cursor X,Y" (client
// pixels; "cursor" is where the cursor cell is in the client area).
#include <windows.h>
// After windows.h, which it needs.
#include <imm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "console/break_request.hpp"
#include "console/console_window.hpp"
#include "console/run_seams.hpp"
#include "platform/windows/win32_message_box.hpp"
#include "platform/windows/win32_window_backend.hpp"

namespace dovrelt {

// The Windows build's choice of backend is the window; here it is nothing else.
std::unique_ptr<ConsoleBackend> OpenConsoleBackend(volatile std::sig_atomic_t* breakFlag, ConsoleOpenFailure*) {
  return OpenWindowBackend(breakFlag);
}

}  // namespace dovrelt

namespace {

using dovrelt::ConsoleWindow;

std::string ToCodePage(const std::wstring& text, UINT codePage) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FromShiftJis(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

void Tell(const std::string& what) {
  std::fputs(what.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Say(ConsoleWindow& window, const std::wstring& text) {
  std::string bytes = ToCodePage(text, 932);
  window.Write(bytes.data(), bytes.size());
}

int g_lines = 0;

struct WindowGone {};

// One input statement: the prompt, then an edited line.
std::string Ask(ConsoleWindow& window, const std::wstring& prompt) {
  Say(window, prompt);
  char buffer[256];
  size_t length = 0;
  if (window.ReadLine(buffer, 255, &length) != dovrelt::LineRead::Taken) throw WindowGone{};
  std::string line(buffer, length);
  Tell("line " + std::to_string(++g_lines) + ": " + ToCodePage(FromShiftJis(line), CP_UTF8));
  return line;
}

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0';
}

// The statement hook's share: a pump on steps 1, 12, 23 ..., the break
// request on every step.
class StatementHook {
 public:
  explicit StatementHook(ConsoleWindow& window) : window_(window) {}
  void Step() {
    if (counter_ == 0) {
      counter_ = 10;
      if (window_.HandleWaitingMessages()) throw WindowGone{};
    } else {
      --counter_;
    }
    if (dovrelt::TakeBreakRequest()) dovrelt::CallBreakProcedure();
  }

 private:
  ConsoleWindow& window_;
  int counter_ = 0;
};

// ----- the window's sizes -----

std::string Numbers(std::initializer_list<long> values) {
  std::string out;
  for (long v : values) out += " " + std::to_string(v);
  return out;
}

void Pump(ConsoleWindow& window) {
  for (int i = 0; i < 20; ++i) {
    if (window.HandleWaitingMessages()) throw WindowGone{};
    Sleep(10);
  }
}

void GeometryChecks(ConsoleWindow& window, int computeSteps) {
  Say(window, L"　国土地理院５０ｍメッシュ標高　窓の大きさ\r\n");
  Pump(window);
  HWND w = FindWindowW(L"DovreltConsoleWindow", nullptr);
  RECT outer, client;
  GetWindowRect(w, &outer);
  GetClientRect(w, &client);
  Tell("origin " + std::to_string(outer.left) + "," + std::to_string(outer.top));
  Tell("full" + Numbers({client.right, client.bottom}));
  const long fullWidth = outer.right - outer.left;
  const long fullHeight = outer.bottom - outer.top;
  SetWindowPos(w, nullptr, 0, 0, fullWidth + 200, fullHeight + 200, SWP_NOMOVE | SWP_NOZORDER);
  Pump(window);
  GetClientRect(w, &client);
  Tell("larger" + Numbers({client.right, client.bottom}));
  SetWindowPos(w, nullptr, 0, 0, fullWidth / 2, fullHeight / 2, SWP_NOMOVE | SWP_NOZORDER);
  Pump(window);
  GetClientRect(w, &client);
  SCROLLINFO h{}, v{};
  h.cbSize = v.cbSize = sizeof h;
  h.fMask = v.fMask = SIF_ALL;
  GetScrollInfo(w, SB_HORZ, &h);
  GetScrollInfo(w, SB_VERT, &v);
  Tell("smaller" + Numbers({client.right, client.bottom, static_cast<long>(h.nPage), static_cast<long>(v.nPage)}));
  SendMessageW(w, WM_HSCROLL, SB_PAGEDOWN, 0);
  SendMessageW(w, WM_VSCROLL, SB_BOTTOM, 0);
  Pump(window);
  GetScrollInfo(w, SB_HORZ, &h);
  GetScrollInfo(w, SB_VERT, &v);
  Tell("scrolled" + Numbers({h.nPos, v.nPos}));
  SetWindowPos(w, nullptr, 0, 0, fullWidth, fullHeight, SWP_NOMOVE | SWP_NOZORDER);
  Pump(window);
  GetClientRect(w, &client);
  GetScrollInfo(w, SB_HORZ, &h);
  GetScrollInfo(w, SB_VERT, &v);
  Tell("restored" + Numbers({client.right, client.bottom, h.nPos, v.nPos}));
  // More lines than rows: the grid scrolls and the picture moves with it.
  for (int line = 1; line <= 30; ++line) Say(window, L"行 " + std::to_wstring(line) + L"\r\n");
  Pump(window);
  // Written while minimised: kept, and shown when the window comes back.
  ShowWindow(w, SW_MINIMIZE);
  Pump(window);
  Say(window, L"最小化中に書いた行　ABC\r\n");
  ShowWindow(w, SW_RESTORE);
  SetForegroundWindow(w);
  Pump(window);
  Tell("minimised-write");
  StatementHook hook(window);
  Say(window, L"計算中\r\n");
  for (int step = 1; step <= computeSteps; ++step) {
    Sleep(1);
    hook.Step();
  }
  Tell("computed");
}

// ----- the caret and the composition form -----

std::string g_lastCaretReport;
int g_cellWidth = 8;
int g_cellHeight = 16;
ConsoleWindow* g_caretWindow = nullptr;

void CALLBACK ReportCaret(HWND, UINT, UINT_PTR, DWORD) {
  HWND w = FindWindowW(L"DovreltConsoleWindow", nullptr);
  if (w == nullptr || g_caretWindow == nullptr) return;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &thread) || thread.hwndCaret != w) return;
  HIMC context = ImmGetContext(w);
  if (context == nullptr) return;
  COMPOSITIONFORM form{};
  LOGFONTW font{};
  bool read = ImmGetCompositionWindow(context, &form) && ImmGetCompositionFontW(context, &font);
  ImmReleaseContext(w, context);
  if (!read) return;
  // The cell size from the whole grid's client area, the view from the bars.
  RECT client;
  GetClientRect(w, &client);
  SCROLLINFO h{}, v{};
  h.cbSize = v.cbSize = sizeof h;
  h.fMask = v.fMask = SIF_POS | SIF_PAGE | SIF_RANGE;
  GetScrollInfo(w, SB_HORZ, &h);
  GetScrollInfo(w, SB_VERT, &v);
  const int cellWidth = g_cellWidth, cellHeight = g_cellHeight;
  const auto& cursor = g_caretWindow->Screen().cursor;
  const RECT& caret = thread.rcCaret;
  char text[200];
  std::snprintf(text, sizeof text, "caret %ld,%ld %ldx%ld composition 0x%lx %ld,%ld font %ld cursor %d,%d",
                caret.left, caret.top, caret.right - caret.left, caret.bottom - caret.top,
                static_cast<unsigned long>(form.dwStyle), form.ptCurrentPos.x, form.ptCurrentPos.y,
                font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, (cursor.column - h.nPos) * cellWidth,
                (cursor.row - v.nPos) * cellHeight);
  if (g_lastCaretReport == text) return;
  g_lastCaretReport = text;
  Tell(text);
}

void CaretChecks(ConsoleWindow& window) {
  g_caretWindow = &window;
  for (int line = 1; line <= 30; ++line) Say(window, L"行 " + std::to_wstring(line) + L"\r\n");
  Pump(window);
  HWND w = FindWindowW(L"DovreltConsoleWindow", nullptr);
  RECT client;
  GetClientRect(w, &client);
  g_cellWidth = client.right / 80;
  g_cellHeight = client.bottom / 24;
  Tell("cell " + std::to_string(g_cellWidth) + "x" + std::to_string(g_cellHeight));
  SetTimer(nullptr, 0, 100, &ReportCaret);
  Ask(window, L"入力? ");
  RECT outer;
  GetWindowRect(w, &outer);
  SetWindowPos(w, nullptr, 0, 0, (outer.right - outer.left) / 2, (outer.bottom - outer.top) / 2,
               SWP_NOMOVE | SWP_NOZORDER);
  Pump(window);
  SendMessageW(w, WM_HSCROLL, SB_PAGEDOWN, 0);
  SendMessageW(w, WM_VSCROLL, SB_BOTTOM, 0);
  Pump(window);
  SCROLLINFO h{}, v{};
  h.cbSize = v.cbSize = sizeof h;
  h.fMask = v.fMask = SIF_POS;
  GetScrollInfo(w, SB_HORZ, &h);
  GetScrollInfo(w, SB_VERT, &v);
  Tell("view scrolled " + std::to_string(h.nPos) + " " + std::to_string(v.nPos));
  // Far enough right to be inside the scrolled view.
  Ask(window, std::wstring(44, L'.') + L"ｶﾅ? ");
  Tell("end");
}

void ShowBoxes(const std::string& name) {
  using dovrelt::WindowBoxForm;
  const std::string caption = name + ".EXE";
  Tell("box error");
  dovrelt::ShowWindowMessageBox(WindowBoxForm::ErrorReport, caption,
                                ToCodePage(L"\r\n" + FromShiftJis(name) + L" [84行]:エラー[53]", 932));
  Tell("box break");
  dovrelt::ShowWindowMessageBox(WindowBoxForm::BreakReport, caption, ToCodePage(L"中断しました", 932));
  Tell("box fatal");
  dovrelt::ShowWindowMessageBox(WindowBoxForm::FatalReport, caption,
                                ToCodePage(L"続行不可能なエラーが発生しました", 932));
  Tell("box start-up");
  dovrelt::ShowWindowMessageBox(WindowBoxForm::StartUpFailure, caption, ToCodePage(L"メモリが足りません", 932));
  Tell("boxes closed");
}

std::string ProgramName() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  size_t slash = name.find_last_of(L"\\/:");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return ToCodePage(name, 932);
}

void Dialogue(ConsoleWindow& window, const std::string& name, int computeSteps) {
  StatementHook hook(window);
  hook.Step();
  Say(window, L"　国土地理院５０ｍメッシュ標高　→　MapInfo 交換形式\r\n");
  Say(window, L"　傾斜（傾斜，方向，ラプラシアン）\r\n");
  Ask(window, L"CD-ROM のドライブ名を入力してください? ");
  hook.Step();
  for (;;) {
    std::string answer = Ask(window, L"北端の緯度を入力してください（度）? ");
    if (IsNumber(answer)) break;
    Say(window, L"もう一度入力してください\r\n");
  }
  Say(window, L"計算中\r\n");
  for (int step = 1; step <= computeSteps; ++step) {
    Sleep(1);
    if (step % 1000 == 0) Say(window, L"  " + std::to_wstring(step) + L" 点\r\n");
    hook.Step();
  }
  Tell("computed");
  std::wstring wideName = FromShiftJis(name);
  Say(window, L"\r\n" + wideName + L" [84行]:エラー[53]");
  std::string prompt = ToCodePage(L"\r\n任意のキーを押してください", 932);
  window.WaitForAnyKey(prompt.data(), prompt.size());
  Tell("reported");
  Ask(window, L"終了します。Enter キーを押してください? ");
  Tell("end");
}

}  // namespace

int main(int argc, char** argv) {
  int computeSteps = 300;
  bool geometry = false;
  bool boxes = false;
  bool caret = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--caret") == 0) caret = true;
    if (std::strcmp(argv[i], "--compute") == 0 && i + 1 < argc) computeSteps = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--geometry") == 0) geometry = true;
    if (std::strcmp(argv[i], "--boxes") == 0) boxes = true;
  }
  const std::string name = ProgramName();
  dovrelt::WindowOpenFailure failure;
  auto backend = dovrelt::OpenWindowBackend(&dovrelt::BreakRequest, &failure);
  if (!backend) {
    const wchar_t* text = failure == dovrelt::WindowOpenFailure::ClassNotRegistered ? L"ウィンドウをオープンできません"
                                                                                      : L"メモリが足りません";
    dovrelt::ShowWindowMessageBox(dovrelt::WindowBoxForm::StartUpFailure, name + ".EXE", ToCodePage(text, 932));
    Tell("no-window");
    return 0;
  }
  ConsoleWindow window(std::move(backend), name);
  try {
    if (boxes)
      ShowBoxes(name);
    else if (caret)
      CaretChecks(window);
    else if (geometry)
      GeometryChecks(window, computeSteps);
    else
      Dialogue(window, name, computeSteps);
  } catch (const dovrelt::BreakProcedureCalled&) {
    dovrelt::TakeBreakRequest();
    std::string report = ToCodePage(L"\r\n中断しました " + FromShiftJis(name) + L"[0行] \r\n任意のキーを押してください", 932);
    try {
      window.WaitForAnyKey(report.data(), report.size());
      Tell("break");
    } catch (const dovrelt::WindowGoneEndCalled&) {
      Tell("break");
      Tell("window-gone");
    }
  } catch (const WindowGone&) {
    Tell("window-gone");
  } catch (const dovrelt::WindowGoneEndCalled&) {
    Tell("window-gone");
  }
  window.Close();
  return 0;
}

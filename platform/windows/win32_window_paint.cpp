// The console window's picture: the font and the cell size, painting from
// the grid, what a new frame invalidates, scrolling the picture and the view,
// the caret and the input method's composition window.
//
// The picture is painted row by row in runs of cells with equal colours;
// every character is placed at its own cell (one cell for a one-byte
// character, two for a double-byte one), whatever the font's own advances.
// A new frame invalidates only the cells that differ from the last one, and
// a scroll of the grid moves the existing picture up instead of redrawing
// it. While the window is minimised nothing is drawn: the grid is kept, and
// the system asks for the whole picture when the window comes back.
#include <algorithm>
#include <cstring>

#include "platform/windows/win32_window.hpp"
#include "platform/windows/wide_text.hpp"
// After windows.h, which it needs.
#include <imm.h>

namespace dovrelt::win32 {
namespace {

// Tried in this order; the last resort is whatever fixed-pitch Shift-JIS
// font the system has. The Windows Japanese fixed fonts come first, then
// the free fonts that Linux systems (and so Wine) have.
constexpr const wchar_t* FontFaces[] = {
    L"ＭＳ ゴシック", L"MS Gothic", L"ＭＳ 明朝", L"MS Mincho", L"IPAゴシック", L"IPAGothic",
    L"IPA明朝", L"IPAMincho", L"VL ゴシック", L"VL Gothic", L"Takaoゴシック", L"TakaoGothic",
    L"Noto Sans Mono CJK JP",
};
constexpr int FontHeight = 16;  // character height in pixels

struct FontSearch {
  const wchar_t* face = nullptr;  // nullptr: any face
  bool found = false;
  wchar_t foundFace[LF_FACESIZE] = {};
};

int CALLBACK OnFontFamily(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD, LPARAM data) {
  auto* search = reinterpret_cast<FontSearch*>(data);
  // The pitch bit set means a variable pitch; vertical faces start with "@".
  if ((metric->tmPitchAndFamily & TMPF_FIXED_PITCH) != 0) return 1;
  if (font->lfFaceName[0] == L'@') return 1;
  search->found = true;
  std::wcsncpy(search->foundFace, font->lfFaceName, LF_FACESIZE - 1);
  return 0;
}

// A fixed-pitch Shift-JIS face by that name (any such face for nullptr).
bool FindFace(HDC dc, const wchar_t* face, wchar_t* chosen) {
  LOGFONTW query{};
  query.lfCharSet = SHIFTJIS_CHARSET;
  if (face) std::wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
  FontSearch search;
  search.face = face;
  EnumFontFamiliesExW(dc, &query, &OnFontFamily, reinterpret_cast<LPARAM>(&search), 0);
  if (!search.found) return false;
  std::wcsncpy(chosen, search.foundFace, LF_FACESIZE - 1);
  chosen[LF_FACESIZE - 1] = 0;
  return true;
}

bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

// ---------------------------------------------------------------------------
// Font and sizes
// ---------------------------------------------------------------------------

bool Win32Window::ChooseFont() {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  LOGFONTW font{};
  font.lfHeight = -FontHeight;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  font.lfQuality = DEFAULT_QUALITY;
  bool named = false;
  for (const wchar_t* face : FontFaces)
    if ((named = FindFace(dc, face, font.lfFaceName))) break;
  if (!named) FindFace(dc, nullptr, font.lfFaceName);  // else the font mapper's choice
  font_ = CreateFontIndirectW(&font);
  if (font_ == nullptr) {
    ReleaseDC(nullptr, dc);
    return false;
  }
  logFont_ = font;
  // Cell: the width of "." by the line height.
  HGDIOBJ previous = SelectObject(dc, font_);
  TEXTMETRICW metric{};
  GetTextMetricsW(dc, &metric);
  SIZE dot{};
  GetTextExtentPoint32W(dc, L".", 1, &dot);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  cellWidth_ = std::max<int>(1, dot.cx);
  cellHeight_ = std::max<int>(1, metric.tmHeight);
  return true;
}

SIZE Win32Window::FullWindowSize() const {
  RECT rect{0, 0, ScreenColumns * cellWidth_, ScreenRows * cellHeight_};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

RECT Win32Window::CellRect(int row, int firstColumn, int lastColumn) const {
  RECT rect;
  rect.left = (firstColumn - viewColumn_) * cellWidth_;
  rect.right = (lastColumn + 1 - viewColumn_) * cellWidth_;
  rect.top = (row - viewRow_) * cellHeight_;
  rect.bottom = rect.top + cellHeight_;
  return rect;
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

// Draws the cells of rows firstRow..lastRow, columns firstColumn..lastColumn
// (widened to whole double-byte characters), with cell (0, 0) at (originX,
// originY). One text call per run of cells with equal colours.
void Win32Window::PaintCells(HDC dc, int firstRow, int lastRow, int firstColumn, int lastColumn,
                             int originX, int originY) const {
  HGDIOBJ previousFont = SelectObject(dc, font_);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  wchar_t text[ScreenColumns];
  INT advances[ScreenColumns];
  for (int row = firstRow; row <= lastRow; ++row) {
    const ScreenCell* line = cells_ + row * ScreenColumns;
    int column = firstColumn;
    if (column > 0 && line[column].role == CellRole::TrailByte) --column;
    while (column <= lastColumn) {
      const CellColour textColour = line[column].text;
      const CellColour background = line[column].background;
      const int runStart = column;
      int count = 0;
      while (column <= lastColumn && line[column].text == textColour && line[column].background == background) {
        const ScreenCell& cell = line[column];
        wchar_t unit = L' ';
        int width = 1;
        if (cell.role == CellRole::LeadByte && column + 1 < ScreenColumns &&
            line[column + 1].role == CellRole::TrailByte) {
          char pair[2] = {static_cast<char>(cell.byte), static_cast<char>(line[column + 1].byte)};
          if (MultiByteToWideChar(kShiftJisCodePage, 0, pair, 2, &unit, 1) != 1) unit = L'?';
          width = 2;
        } else if (cell.role == CellRole::SingleByte && !IsControlByte(cell.byte)) {
          char single = static_cast<char>(cell.byte);
          if (MultiByteToWideChar(kShiftJisCodePage, 0, &single, 1, &unit, 1) != 1) unit = L'?';
        }
        text[count] = unit;
        advances[count] = width * cellWidth_;
        ++count;
        column += width;
      }
      RECT run{originX + runStart * cellWidth_, originY + row * cellHeight_, originX + column * cellWidth_,
               originY + (row + 1) * cellHeight_};
      SetTextColor(dc, RGB(textColour.red, textColour.green, textColour.blue));
      SetBkColor(dc, RGB(background.red, background.green, background.blue));
      ExtTextOutW(dc, run.left, run.top, ETO_OPAQUE | ETO_CLIPPED, &run, text, static_cast<UINT>(count), advances);
    }
  }
  SelectObject(dc, previousFont);
}

void Win32Window::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (dc == nullptr) return;
  if (!IsIconic(window_)) {
    const RECT& area = paint.rcPaint;
    const int originX = -viewColumn_ * cellWidth_;
    const int originY = -viewRow_ * cellHeight_;
    const int gridRight = originX + ScreenColumns * cellWidth_;
    const int gridBottom = originY + ScreenRows * cellHeight_;
    int firstColumn = std::max(0, viewColumn_ + static_cast<int>(area.left) / cellWidth_);
    int lastColumn = std::min<int>(ScreenColumns - 1, viewColumn_ + (static_cast<int>(area.right) - 1) / cellWidth_);
    int firstRow = std::max(0, viewRow_ + static_cast<int>(area.top) / cellHeight_);
    int lastRow = std::min<int>(ScreenRows - 1, viewRow_ + (static_cast<int>(area.bottom) - 1) / cellHeight_);
    if (firstColumn <= lastColumn && firstRow <= lastRow)
      PaintCells(dc, firstRow, lastRow, firstColumn, lastColumn, originX, originY);
    // The strips beside and below the grid, when the client area is not a
    // whole number of cells.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (area.right > gridRight) {
      RECT strip{std::max<LONG>(area.left, gridRight), area.top, area.right, area.bottom};
      FillRect(dc, &strip, black);
    }
    if (area.bottom > gridBottom) {
      RECT strip{area.left, std::max<LONG>(area.top, gridBottom), area.right, area.bottom};
      FillRect(dc, &strip, black);
    }
  }
  EndPaint(window_, &paint);
}

void Win32Window::InvalidateCells(int row, int firstColumn, int lastColumn) {
  RECT rect = CellRect(row, firstColumn, lastColumn);
  InvalidateRect(window_, &rect, FALSE);
}

// The grid moved up by `rows`: the picture moves with it, and the rows that
// come in at the bottom are invalidated.
void Win32Window::MoveViewUp(int rows) {
  UpdateWindow(window_);  // the picture being moved must be up to date
  if (rows >= ScreenRows) {
    InvalidateRect(window_, nullptr, FALSE);
    return;
  }
  RECT grid{-viewColumn_ * cellWidth_, -viewRow_ * cellHeight_, (ScreenColumns - viewColumn_) * cellWidth_,
            (ScreenRows - viewRow_) * cellHeight_};
  ScrollWindowEx(window_, 0, -rows * cellHeight_, &grid, &grid, nullptr, nullptr, SW_INVALIDATE);
}

// ---------------------------------------------------------------------------
// A new frame
// ---------------------------------------------------------------------------

void Win32Window::Present(const ConsoleFrame& frame) {
  if (frame.cells == nullptr) return;
  const bool drawing = window_ != nullptr && !IsIconic(window_);
  if (drawing && caretShownNow_) {
    HideCaret(window_);
    caretShownNow_ = false;
  }
  if (frame.scrolledRows > 0) {
    const int rows = static_cast<int>(std::min<uint32_t>(frame.scrolledRows, ScreenRows));
    std::memmove(cells_, cells_ + rows * ScreenColumns, sizeof(ScreenCell) * (ScreenRows - rows) * ScreenColumns);
    if (drawing) MoveViewUp(rows);
  }
  if (drawing) {
    // Runs of changed cells, widened to whole double-byte characters (old
    // or new), so that no half of a character is left behind.
    for (int row = 0; row < ScreenRows; ++row) {
      const ScreenCell* now = frame.cells + row * ScreenColumns;
      const ScreenCell* shown = cells_ + row * ScreenColumns;
      int column = 0;
      while (column < ScreenColumns) {
        if (now[column] == shown[column]) {
          ++column;
          continue;
        }
        int first = column;
        while (column < ScreenColumns && !(now[column] == shown[column])) ++column;
        int last = column - 1;
        if (first > 0 && (now[first].role == CellRole::TrailByte || shown[first].role == CellRole::TrailByte)) --first;
        if (last + 1 < ScreenColumns && (now[last].role == CellRole::LeadByte || shown[last].role == CellRole::LeadByte))
          ++last;
        InvalidateCells(row, first, last);
      }
    }
  }
  std::memcpy(cells_, frame.cells, sizeof cells_);
  cursorColumn_ = frame.cursorColumn;
  cursorRow_ = frame.cursorRow;
  caretWanted_ = frame.caretVisible;
  overwriteCaret_ = frame.overwriteCaret;
  if (!drawing) return;
  UpdateWindow(window_);
  PlaceCaret();
}

// ---------------------------------------------------------------------------
// Scroll bars: the view moves over the grid in whole cells
// ---------------------------------------------------------------------------

void Win32Window::UpdateScrollBars() {
  if (window_ == nullptr || updatingScrollBars_) return;
  updatingScrollBars_ = true;
  // The room without any scroll bar decides which bars are needed; a bar
  // takes room from the other direction, which may then need its own.
  RECT client;
  GetClientRect(window_, &client);
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  int width = client.right + ((style & WS_VSCROLL) ? barWidth : 0);
  int height = client.bottom + ((style & WS_HSCROLL) ? barHeight : 0);
  const int gridWidth = ScreenColumns * cellWidth_;
  const int gridHeight = ScreenRows * cellHeight_;
  bool horizontal = width < gridWidth;
  bool vertical = height < gridHeight;
  if (horizontal && !vertical) vertical = height - barHeight < gridHeight;
  if (vertical && !horizontal) horizontal = width - barWidth < gridWidth;
  if (horizontal) height -= barHeight;
  if (vertical) width -= barWidth;
  const int columns = horizontal ? std::max(1, width / cellWidth_) : ScreenColumns;
  const int rows = vertical ? std::max(1, height / cellHeight_) : ScreenRows;
  const int column = std::clamp(viewColumn_, 0, ScreenColumns - std::min<int>(columns, ScreenColumns));
  const int row = std::clamp(viewRow_, 0, ScreenRows - std::min<int>(rows, ScreenRows));
  if (column != viewColumn_ || row != viewRow_) {
    viewColumn_ = column;
    viewRow_ = row;
    InvalidateRect(window_, nullptr, FALSE);
  }
  // A page as large as the grid hides the bar.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = ScreenColumns - 1;
  info.nPage = static_cast<UINT>(std::min<int>(columns, ScreenColumns));
  info.nPos = viewColumn_;
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
  info.nMax = ScreenRows - 1;
  info.nPage = static_cast<UINT>(std::min<int>(rows, ScreenRows));
  info.nPos = viewRow_;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  updatingScrollBars_ = false;
  PlaceCaret();
}

void Win32Window::OnScroll(int bar, WORD request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(window_, bar, &info);
  int position = info.nPos;
  const int page = std::max(1, static_cast<int>(info.nPage));
  switch (request) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
  }
  if (bar == SB_HORZ)
    ScrollViewTo(position, viewRow_);
  else
    ScrollViewTo(viewColumn_, position);
}

void Win32Window::ScrollViewTo(int column, int row) {
  RECT client;
  GetClientRect(window_, &client);
  const int columns = std::max(1, static_cast<int>(client.right) / cellWidth_);
  const int rows = std::max(1, static_cast<int>(client.bottom) / cellHeight_);
  column = std::clamp(column, 0, std::max(0, ScreenColumns - columns));
  row = std::clamp(row, 0, std::max(0, ScreenRows - rows));
  if (column == viewColumn_ && row == viewRow_) return;
  if (caretShownNow_) {
    HideCaret(window_);
    caretShownNow_ = false;
  }
  ScrollWindowEx(window_, (viewColumn_ - column) * cellWidth_, (viewRow_ - row) * cellHeight_, nullptr, nullptr,
                 nullptr, nullptr, SW_INVALIDATE);
  viewColumn_ = column;
  viewRow_ = row;
  SetScrollPos(window_, SB_HORZ, viewColumn_, TRUE);
  SetScrollPos(window_, SB_VERT, viewRow_, TRUE);
  UpdateWindow(window_);
  PlaceCaret();
}

// ---------------------------------------------------------------------------
// Caret and composition window
// ---------------------------------------------------------------------------

// The caret at the cursor, shown only while the model waits for input and
// the window has the focus: in insert mode a bar two pixels wide and one
// cell high; in overwrite mode, as in a text console, a block over the
// whole character the next key replaces (two cells for a double-byte one).
SIZE Win32Window::CaretSize() const {
  if (!overwriteCaret_) return SIZE{2, cellHeight_};
  const ScreenCell& cell = cells_[cursorRow_ * ScreenColumns + cursorColumn_];
  const bool wide = cell.role == CellRole::LeadByte && cursorColumn_ + 1 < ScreenColumns;
  return SIZE{(wide ? 2 : 1) * cellWidth_, cellHeight_};
}

void Win32Window::PlaceCaret() {
  if (window_ == nullptr || !focused_) return;
  const SIZE size = CaretSize();
  if (caretCreated_ && (size.cx != caretSize_.cx || size.cy != caretSize_.cy)) {
    // A caret has one shape: a new one for the other mode.
    DestroyCaret();
    caretCreated_ = false;
    caretShownNow_ = false;
  }
  if (!caretCreated_) {
    caretCreated_ = CreateCaret(window_, nullptr, size.cx, size.cy) != 0;
    caretSize_ = size;
    caretShownNow_ = false;
  }
  if (!caretCreated_) return;
  const bool wanted = caretWanted_ && !IsIconic(window_);
  if (caretShownNow_ && !wanted) {
    HideCaret(window_);
    caretShownNow_ = false;
  }
  SetCaretPos((cursorColumn_ - viewColumn_) * cellWidth_, (cursorRow_ - viewRow_) * cellHeight_);
  if (wanted && !caretShownNow_) {
    ShowCaret(window_);
    caretShownNow_ = true;
  }
  // Keys typed ahead during a computation compose at the cursor as well.
  KeepCompositionAtCaret();
}

void Win32Window::OnFocus(bool gained) {
  focused_ = gained;
  if (gained) {
    PlaceCaret();
  } else if (caretCreated_) {
    DestroyCaret();
    caretCreated_ = false;
    caretShownNow_ = false;
  }
}

// The input method composes at the caret cell, in the window's font: set on
// every move of the caret, after every scroll of the grid or of the view,
// and when a composition starts. The position is forced, so that an input
// method that would place its window by itself puts it there too.
void Win32Window::KeepCompositionAtCaret() {
  if (window_ == nullptr) return;
  HIMC context = ImmGetContext(window_);
  if (context == nullptr) return;
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_POINT | CFS_FORCE_POSITION;
  form.ptCurrentPos.x = (cursorColumn_ - viewColumn_) * cellWidth_;
  form.ptCurrentPos.y = (cursorRow_ - viewRow_) * cellHeight_;
  ImmSetCompositionWindow(context, &form);
  LOGFONTW font = logFont_;
  ImmSetCompositionFontW(context, &font);
  ImmReleaseContext(window_, context);
}

}  // namespace dovrelt::win32

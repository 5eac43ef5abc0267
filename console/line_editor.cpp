// The line editor's state machine and its echo.
#include "console/line_editor.hpp"

#include <algorithm>
#include <cstring>

#include "console/key_codes.hpp"

namespace dovrelt {
namespace {

constexpr int kLastColumn = ScreenColumns - 1;

bool IsSecondByte(uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

}  // namespace

void LineEditor::Start(size_t maximum) {
  state_ = LineEditState{};
  state_.startColumn = screen_.cursor.column;
  state_.startRow = screen_.cursor.row;
  // The screen scrolls under a long input, so the whole region counts from
  // the start cell on.
  int cellsLeft = screen_.region.Contains(state_.startRow)
                      ? screen_.region.rows * ScreenColumns - state_.startColumn
                      : (ScreenRows - state_.startRow) * ScreenColumns - state_.startColumn;
  size_t limit = std::min<size_t>(maximum, static_cast<size_t>(std::max(cellsLeft, 0)));
  state_.maximum = static_cast<uint16_t>(std::min(limit, LineEditState::Capacity));
  // A first byte left pending by the prompt must not pair with the echo.
  screen_.pending.present = false;
}

LineEditor::Outcome LineEditor::Feed(uint8_t code) {
  if (state_.pendingLead >= 0) {
    uint8_t first = static_cast<uint8_t>(state_.pendingLead);
    state_.pendingLead = -1;
    if (IsSecondByte(code)) return AddCharacter(first, code, 2);
    // Not a second byte: the first byte is dropped and the code acts alone.
  }
  switch (code) {
    case key_code::kEnter:
      return Outcome::Finished;
    case key_code::kBackspace:
      if (state_.cursor > 0) {
        Place oldEnd = End();
        size_t from = PreviousCharacter(state_.cursor);
        Erase(from, state_.cursor - from);
        state_.cursor = static_cast<uint16_t>(from);
        Rewrite(from, oldEnd);
      }
      return Outcome::Continue;
    case key_code::kDelete:
      if (state_.cursor < state_.length) {
        Place oldEnd = End();
        Erase(state_.cursor, CharacterLength(state_.cursor));
        Rewrite(state_.cursor, oldEnd);
      }
      return Outcome::Continue;
    case key_code::kDeleteToEnd:
      if (state_.cursor < state_.length) {
        Place oldEnd = End();
        state_.length = state_.cursor;
        Rewrite(state_.cursor, oldEnd);
      }
      return Outcome::Continue;
    case key_code::kClearLine: {
      Place oldEnd = End();
      state_.length = 0;
      state_.cursor = 0;
      Rewrite(0, oldEnd);
      return Outcome::Continue;
    }
    case key_code::kHome:
      state_.cursor = 0;
      PlaceCursor();
      return Outcome::Continue;
    case key_code::kEnd:
      state_.cursor = state_.length;
      PlaceCursor();
      return Outcome::Continue;
    case key_code::kInsert:
      state_.insertMode = !state_.insertMode;
      return Outcome::Continue;
    case key_code::kRight:
      if (state_.cursor < state_.length) {
        state_.cursor = static_cast<uint16_t>(state_.cursor + CharacterLength(state_.cursor));
        PlaceCursor();
      }
      return Outcome::Continue;
    case key_code::kLeft:
      if (state_.cursor > 0) {
        state_.cursor = static_cast<uint16_t>(PreviousCharacter(state_.cursor));
        PlaceCursor();
      }
      return Outcome::Continue;
    case key_code::kCancel:
      state_.cursor = state_.length;
      PlaceCursor();
      return Outcome::Cancelled;
    default:
      break;
  }
  if (code < key_code::kFirstCharacter) return Outcome::Continue;  // Ctrl+C, Up, Down and the other control codes
  if (IsShiftJisLeadByte(code)) {
    state_.pendingLead = code;
    return Outcome::Continue;
  }
  return AddCharacter(code, 0, 1);
}

void LineEditor::Stop() {
  state_.cursor = state_.length;
  state_.pendingLead = -1;
  PlaceCursor();
}

// ---------------------------------------------------------------------------
// Adding characters
// ---------------------------------------------------------------------------

LineEditor::Outcome LineEditor::AddCharacter(uint8_t first, uint8_t second, int size) {
  uint8_t* text = state_.text;
  size_t at = state_.cursor;
  Place oldEnd = End();

  if (state_.insertMode || at == state_.length) {
    if (state_.length + size > state_.maximum) return Outcome::Refused;
    std::memmove(text + at + size, text + at, state_.length - at);
    state_.length = static_cast<uint16_t>(state_.length + size);
  } else if (size == 2 && CharacterLength(at) == 1) {
    // A double-byte character over a one-byte one takes the next byte too;
    // if that starts another double-byte character, its second byte is left
    // as a blank. Over the last character the text grows by one byte.
    if (at + 1 == state_.length) {
      if (state_.length + 1 > state_.maximum) return Outcome::Refused;
      ++state_.length;
    } else if (IsShiftJisLeadByte(text[at + 1])) {
      text[at + 2] = 0x20;
    }
  } else if (size == 1 && CharacterLength(at) == 2) {
    text[at + 1] = 0x20;  // the freed second byte
  }
  text[at] = first;
  if (size == 2) text[at + 1] = second;
  state_.cursor = static_cast<uint16_t>(at + size);
  Rewrite(at, oldEnd);
  return Outcome::Continue;
}

// ---------------------------------------------------------------------------
// Text and screen positions
// ---------------------------------------------------------------------------

size_t LineEditor::CharacterLength(size_t index) const {
  return IsShiftJisLeadByte(state_.text[index]) && index + 1 < state_.length ? 2 : 1;
}

size_t LineEditor::PreviousCharacter(size_t index) const {
  size_t start = 0;
  for (size_t i = 0; i < index; i += CharacterLength(i)) start = i;
  return start;
}

void LineEditor::Erase(size_t from, size_t count) {
  std::memmove(state_.text + from, state_.text + from + count, state_.length - from - count);
  state_.length = static_cast<uint16_t>(state_.length - count);
}

// Where the write rules leave the cursor after text[0..index).
LineEditor::Place LineEditor::PlaceBefore(size_t index) const {
  int column = state_.startColumn;
  int row = state_.startRow;
  for (size_t i = 0; i < index;) {
    size_t size = CharacterLength(i);
    if (size == 2 && column == kLastColumn) {
      column = 0;
      ++row;
    }
    column += static_cast<int>(size);
    if (column >= ScreenColumns) {
      column = 0;
      ++row;
    }
    i += size;
  }
  return {column, row};
}

// The cell that shows text[index]: a double-byte character that found only
// column 79 left shows at the start of the next row.
LineEditor::Place LineEditor::CellOf(size_t index) const {
  Place place = PlaceBefore(index);
  if (index < state_.length && CharacterLength(index) == 2 && place.column == kLastColumn) return {0, place.row + 1};
  return place;
}

void LineEditor::Rewrite(size_t from, Place oldEnd) {
  Place start = PlaceBefore(from);
  screen_.cursor.column = static_cast<uint16_t>(start.column);
  screen_.cursor.row = static_cast<uint16_t>(std::clamp(start.row, 0, ScreenRows - 1));
  uint32_t scrollsBefore = screen_.buffer.ScrollCount();
  ConsoleWrite(screen_, reinterpret_cast<const char*>(state_.text + from), state_.length - from);
  int scrolled = static_cast<int>(screen_.buffer.ScrollCount() - scrollsBefore);
  state_.startRow -= scrolled;
  oldEnd.row -= scrolled;

  // Blank what the text covered before and covers no longer.
  Place at{screen_.cursor.column, screen_.cursor.row};
  while (at.row < oldEnd.row || (at.row == oldEnd.row && at.column < oldEnd.column)) {
    if (at.row >= 0 && at.row < ScreenRows) screen_.buffer.Blank(at.row, at.column, screen_.colours);
    if (++at.column == ScreenColumns) {
      at.column = 0;
      ++at.row;
    }
  }
  PlaceCursor();
}

void LineEditor::PlaceCursor() {
  Place cell = CellOf(state_.cursor);
  screen_.cursor.column = static_cast<uint16_t>(cell.column);
  screen_.cursor.row = static_cast<uint16_t>(std::clamp(cell.row, 0, ScreenRows - 1));
}

}  // namespace dovrelt

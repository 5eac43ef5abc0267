// `ConsoleWrite`: bytes onto the 80 x 24 grid by the console's write rules.
//
// The bytes are taken in runs between CR and LF. A run fills the row from
// the cursor and goes on at column 0 of the next row; a double-byte
// character whose first byte would land in column 79 leaves that column
// blank and starts the next row, so it never straddles the edge. Reaching
// the right edge moves the cursor to the next row at once. A row moved past
// the region's bottom scrolls the region.
//
// A first byte that ends the write is stored as a blank and kept pending: if
// the next write starts where this one stopped, its first byte completes the
// character in that blank's place; anywhere else the blank stays. CR and LF
// are never second bytes (the bytes are split at them before anything else),
// so a first byte just before one of them is stored as a blank too.
#include "console/screen_buffer.hpp"

namespace dovrelt {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr int kLastColumn = ScreenColumns - 1;

void Advance(ConsoleScreen& s, int cells) {
  int column = s.cursor.column + cells;
  if (column >= ScreenColumns) {
    s.cursor.column = 0;
    ConsoleLineFeed(s);
  } else {
    s.cursor.column = static_cast<uint16_t>(column);
  }
}

void PutSingle(ConsoleScreen& s, uint8_t byte) {
  s.buffer.Put(s.cursor.row, s.cursor.column, byte, CellRole::SingleByte, s.colours);
  Advance(s, 1);
}

void PutPair(ConsoleScreen& s, uint8_t lead, uint8_t trail) {
  if (s.cursor.column == kLastColumn) {
    s.buffer.Blank(s.cursor.row, s.cursor.column, s.colours);
    Advance(s, 1);
  }
  s.buffer.Put(s.cursor.row, s.cursor.column, lead, CellRole::LeadByte, s.colours);
  s.buffer.Put(s.cursor.row, s.cursor.column + 1, trail, CellRole::TrailByte, s.colours);
  Advance(s, 2);
}

}  // namespace

void ConsoleLineFeed(ConsoleScreen& s) {
  if (s.cursor.row == s.region.Bottom()) {
    s.buffer.ScrollUp(s.region, s.colours);
  } else if (s.cursor.row < ScreenRows - 1) {
    ++s.cursor.row;
  }
}

void ConsoleWrite(ConsoleScreen& s, const char* text, size_t count) {
  if (count == 0) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;

  if (s.pending.present) {
    s.pending.present = false;
    if (s.cursor == s.pending.after && bytes[0] != kCr && bytes[0] != kLf) {
      if (s.cursor.column > 0) --s.cursor.column;
      PutPair(s, s.pending.byte, bytes[0]);
      i = 1;
    }
  }

  while (i < count) {
    uint8_t byte = bytes[i];
    if (byte == kCr) {
      s.cursor.column = 0;
      ++i;
    } else if (byte == kLf) {
      ConsoleLineFeed(s);
      ++i;
    } else if (!IsShiftJisLeadByte(byte)) {
      PutSingle(s, byte);
      ++i;
    } else if (i + 1 == count) {
      s.buffer.Blank(s.cursor.row, s.cursor.column, s.colours);
      Advance(s, 1);
      s.pending.present = true;
      s.pending.byte = byte;
      s.pending.after = s.cursor;
      ++i;
    } else if (bytes[i + 1] == kCr || bytes[i + 1] == kLf) {
      PutSingle(s, 0x20);
      ++i;
    } else {
      PutPair(s, byte, bytes[i + 1]);
      i += 2;
    }
  }
}

}  // namespace dovrelt

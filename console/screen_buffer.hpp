// The console window's picture, independent of any terminal: the
// `ScreenBuffer` of 24 x 80 `ScreenCell`s, the `ConsoleCursor`, the
// `ScrollRegion`, the current colours and the `PendingLeadByte`, and
// `ConsoleWrite`, which puts bytes into them by the console's write rules.
//
// Nothing here draws or performs I/O; the window hands the grid to its
// backend after each change. The only multi-byte knowledge is the Shift-JIS
// lead-byte ranges, applied from the start of the bytes being examined, so
// that a double-byte character is never split over two rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console_backend.hpp"
#include "platform/shift_jis_path.hpp"

namespace dovrelt {

// Column 0..79, row 0..23 of the next byte written.
struct ConsoleCursor {
  uint16_t column = 0;
  uint16_t row = 0;
  friend bool operator==(const ConsoleCursor&, const ConsoleCursor&) = default;
};

// The rows that move up when the cursor passes the last of them. The whole
// screen in this program.
struct ScrollRegion {
  uint16_t top = 0;
  uint16_t rows = ScreenRows;
  uint16_t Bottom() const { return static_cast<uint16_t>(top + rows - 1); }
  bool Contains(int row) const { return row >= top && row <= Bottom(); }
};

struct ConsoleColours {
  CellColour text = WhiteColour;
  CellColour background = BlackColour;
};

// A first byte that ended a write, waiting for its second byte: it counts
// only if the next write starts at `after`.
struct PendingLeadByte {
  bool present = false;
  uint8_t byte = 0;
  ConsoleCursor after;
};

class ScreenBuffer {
 public:
  ScreenBuffer() = default;

  const ScreenCell& Cell(int row, int column) const { return cells_[row][column]; }
  const ScreenCell* Cells() const { return &cells_[0][0]; }

  void Put(int row, int column, uint8_t byte, CellRole role, const ConsoleColours& colours);
  void Blank(int row, int column, const ConsoleColours& colours) {
    Put(row, column, 0x20, CellRole::SingleByte, colours);
  }

  // Moves the region's rows up by one; its top row is lost for good and its
  // new bottom row is blank.
  void ScrollUp(const ScrollRegion& region, const ConsoleColours& colours);

  // How many rows have scrolled since the buffer was made (for the drawing
  // side, which moves its picture instead of drawing it again).
  uint32_t ScrollCount() const { return scrollCount_; }

  // A row's 80 bytes.
  std::string RowBytes(int row) const;

 private:
  ScreenCell cells_[ScreenRows][ScreenColumns];
  uint32_t scrollCount_ = 0;
};

// Everything `ConsoleWrite` works on.
struct ConsoleScreen {
  ScreenBuffer buffer;
  ConsoleCursor cursor;
  ScrollRegion region;
  ConsoleColours colours;
  PendingLeadByte pending;
};

// Writes the bytes at the cursor: CR to column 0, LF one row down (scrolling
// past the region's last row), every other byte into a cell; a row that is
// full continues on the next, a double-byte character that would start in
// column 79 leaves a blank there and starts the next row, and the cursor
// never rests in column 80. A first byte at the very end is kept pending for
// the next write at the same place.
void ConsoleWrite(ConsoleScreen& screen, const char* bytes, size_t count);

// Moves the cursor one row down, scrolling at the region's last row.
void ConsoleLineFeed(ConsoleScreen& screen);

// `CopyScreenText`: every row that is not entirely blank, top to bottom,
// without its trailing blanks, followed by CR LF.
std::string CopyScreenText(const ScreenBuffer& buffer);

}  // namespace dovrelt

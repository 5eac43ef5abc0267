// The screen buffer's cells and its scrolling.
#include "console/screen_buffer.hpp"

namespace dovrelt {

// Row and column index the grid unchecked, so the caller must keep them within 0..23 and 0..79.
void ScreenBuffer::Put(int row, int column, uint8_t byte, CellRole role, const ConsoleColours& colours) {
  ScreenCell& cell = cells_[row][column];
  cell.byte = byte;
  cell.role = role;
  cell.text = colours.text;
  cell.background = colours.background;
}

void ScreenBuffer::ScrollUp(const ScrollRegion& region, const ConsoleColours& colours) {
  // Going downwards reads each row before it is overwritten; with the default region, rows 0..22
  // take rows 1..23.
  for (int row = region.top; row < region.Bottom(); ++row)
    for (int column = 0; column < ScreenColumns; ++column) cells_[row][column] = cells_[row + 1][column];
  // The copying leaves the bottom row's old cells in place, so they are blanked here.
  for (int column = 0; column < ScreenColumns; ++column) Blank(region.Bottom(), column, colours);
  ++scrollCount_;
}

std::string ScreenBuffer::RowBytes(int row) const {
  std::string bytes(ScreenColumns, ' ');
  // Cell roles are ignored, so a double-byte character comes out as its two raw bytes.
  for (int column = 0; column < ScreenColumns; ++column) bytes[column] = static_cast<char>(cells_[row][column].byte);
  return bytes;
}

}  // namespace dovrelt

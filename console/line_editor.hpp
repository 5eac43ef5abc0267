// The console's line editor (`ConsoleReadLine` without its key reading): a
// state machine fed one key code at a time.
//
//   Start(maximum)  the input begins at the cursor, empty, in insert mode
//   Feed(code)      acts on one code and echoes the change on the screen
//   Stop()          the cursor goes after the last character
//
// Edit codes (named in key_codes.hpp): 13 ends the input, 8 deletes the
// character before the cursor, 4 the one at it, 5 everything from the cursor
// on, 12 the whole text; 11 and 21 go to the start and the end, 29 and 28 one
// character left and right; 18 toggles insert and overwrite mode; 24 goes to
// the end and cancels (the caller raises the break code). Other codes below
// 32 are ignored. A first byte of a double-byte character waits for its
// second byte; everything else from 32 up is a one-byte character.
//
// The text always consists of whole characters: overwriting half of a
// double-byte character leaves a blank for the other half. The echo rewrites
// the text from the point of change with the console's write rules (so a
// double-byte character that does not fit before the right edge leaves a
// blank in column 79), blanks the cells the text no longer covers, and moves
// the start row up when the screen scrolls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen_buffer.hpp"

namespace dovrelt {

struct LineEditState {
  static constexpr size_t Capacity = 255;
  uint8_t text[Capacity] = {};
  uint16_t length = 0;
  uint16_t cursor = 0;  // index into the text, 0..length
  uint16_t startColumn = 0;
  int startRow = 0;  // goes up with the screen when the text scrolls it
  uint16_t maximum = 0;
  bool insertMode = true;
  int pendingLead = -1;  // a first byte typed, waiting for its second byte
};

class LineEditor {
 public:
  enum class Outcome : uint8_t {
    Continue,   // go on reading keys
    Refused,    // the character did not fit: sound the beep, go on
    Finished,   // Enter
    Cancelled,  // code 24: the cursor is after the text
  };

  explicit LineEditor(ConsoleScreen& screen) : screen_(screen) {}

  // `maximum` is limited further by the cells left on the screen from the
  // start cell and by the editor's capacity of 255 bytes.
  void Start(size_t maximum);
  Outcome Feed(uint8_t code);
  void Stop();

  const LineEditState& State() const { return state_; }
  std::string_view Text() const {
    return std::string_view(reinterpret_cast<const char*>(state_.text), state_.length);
  }

 private:
  struct Place {
    int column;
    int row;  // absolute screen row
  };

  Outcome AddCharacter(uint8_t first, uint8_t second, int size);
  size_t CharacterLength(size_t index) const;
  size_t PreviousCharacter(size_t index) const;
  Place PlaceBefore(size_t index) const;
  Place CellOf(size_t index) const;
  Place End() const { return PlaceBefore(state_.length); }
  void Erase(size_t from, size_t count);
  void Rewrite(size_t from, Place oldEnd);
  void PlaceCursor();

  ConsoleScreen& screen_;
  LineEditState state_;
};

}  // namespace dovrelt

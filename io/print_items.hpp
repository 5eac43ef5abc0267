// The items of a free-format output statement, handed to the current output
// target: numbers as their free-format text plus one blank, strings as their
// bytes. The statement selects its target first (SelectConsoleOutput or
// SelectFileOutput); an output statement without items is
// `EmitEmptyStatement`, which gives just the line end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/channel_item_space.hpp"
#include "io/output_target.hpp"
#include "io/raise_sites.hpp"
#include "values/extended.hpp"
#include "values/item_separator.hpp"
#include "values/numeric_kind.hpp"

namespace dovrelt {

// The first step of an output statement: its target, with the locations of
// that step (the console: 1000 at 0x5201 when it cannot be found, 0x5202
// when its window is gone; a file: 50 at 0x5301, 57 at 0x5302).
inline const OutputTarget& SelectConsoleOutput() { return SelectConsoleOutput(kPrintConsoleUnknown, kPrintConsoleGone); }
inline const OutputTarget& SelectFileOutput(uint16_t fileNumber) { return SelectFileOutput(fileNumber, kPrintFileNumberRange, kPrintFileUnbound); }

// A `Double` value is the result of an expression and is rounded to double
// first; the other kinds arrive as their stored values.
void EmitNumberItem(NumericKind kind, Extended value, ItemSeparator separator);

// The same item for a stored integer (an `Int16` or `Int32` variable): its
// text, the sign and the digits, is written straight from the integer. A
// value of another kind takes EmitNumberItem.
void EmitIntegerItem(NumericKind kind, int32_t value, ItemSeparator separator);

// The string on top of the string stack (taken and released).
void EmitStringItem(ItemSeparator separator);
// The same for bytes the caller holds.
void EmitStringItem(std::string_view bytes, ItemSeparator separator);

void EmitEmptyStatement();

// A string constant of the program that holds no byte that moves the column
// in its own way (0x0D or below: TAB, LF, FF, CR and the rest): every byte is
// one column; at most kMaxPlainItemText bytes. The checks are made when the
// program is compiled.
inline constexpr size_t kMaxPlainItemText = 256;
class PlainItemText {
 public:
  template <size_t N>
  consteval PlainItemText(const char (&text)[N]) : text_(text, N - 1) {
    if (text_.size() > kMaxPlainItemText) throw "a plain item text is too long";
    for (char c : text_)
      if (static_cast<unsigned char>(c) <= 0x0D) throw "a plain item text holds a layout byte";
  }
  constexpr std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

// EmitStringItem for such a constant: on a buffered file channel with room,
// the bytes and the line end go straight into the buffer; on a file channel
// without a buffer they are built in the item buffer and written at once;
// every other case takes EmitStringItem. (Inline: the run writes one or more
// a cell.)
inline void EmitPlainStringItem(PlainItemText text, ItemSeparator separator);

// ---- inline -----------------------------------------------------------------

// A plain constant's bytes at `out`, and the line end after the last item;
// the channel's column moves past them. Returns the item's length.
inline size_t PutPlainItemText(FileState& s, char* out, std::string_view bytes, bool endsLine) {
  std::memcpy(out, bytes.data(), bytes.size());
  size_t length = bytes.size();
  if (endsLine) {
    out[length++] = '\r';
    out[length++] = '\n';
    s.outputColumn = 0;
  } else {
    s.outputColumn = static_cast<uint16_t>(s.outputColumn + bytes.size());
  }
  return length;
}

[[gnu::always_inline]] inline void EmitPlainStringItem(PlainItemText text, ItemSeparator separator) {
  const std::string_view bytes = text.view();
  ChannelSlot* slot = CurrentFileSlot();
  const bool endsLine = separator == ItemSeparator::EndOfStatement;
  if (slot != nullptr && (endsLine || separator == ItemSeparator::Adjacent)) {
    FileState& s = *slot->state;
    // The room the general road asks for, so that the buffer is written at
    // the same items either way; the item buffer's fixed part holds any
    // plain constant with its line end. (The channel item's steps written
    // out, as in EmitPictureDouble.)
    static_assert(kMaxPlainItemText + 2 <= sizeof g_ioState.scratch.fixedItem);
    const bool inBuffer = HasBufferRoom(s, bytes.size() + kMaxSeparatorBytes);
    if (inBuffer || s.outputCapacity == 0) {
      char* out = inBuffer ? s.outputBuffer.get() + s.pendingLength : g_ioState.scratch.fixedItem;
      const size_t length = PutPlainItemText(s, out, bytes, endsLine);
      if (inBuffer) {
        CommitPendingBytes(s, static_cast<uint32_t>(length));
      } else {
        WriteToChannel(*slot, out, length, kPrintStringWrite);
      }
      return;
    }
  }
  EmitStringItem(bytes, separator);
}

}  // namespace dovrelt

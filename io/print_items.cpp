// Free-format output items: the text of a number (with its blank) or the
// bytes of a string go to the current target with the raise locations of
// their item kind. Nothing is allocated per item.
#include "io/print_items.hpp"

#include <cstring>

#include "io/channel_item_space.hpp"
#include "io/output_layout.hpp"
#include "io/output_target.hpp"
#include "io/raise_sites.hpp"
#include "values/error_codes.hpp"
#include "values/number_text.hpp"
#include "values/runtime_error.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

struct ItemLocations {
  uint32_t layout;
  uint32_t write;
};

constexpr ItemLocations NumberLocations(NumericKind kind) {
  switch (kind) {
    case NumericKind::Int16: return {kPrintInt16Layout, kPrintInt16Write};
    case NumericKind::Int32: return {kPrintInt32Layout, kPrintInt32Write};
    case NumericKind::Single: return {kPrintSingleLayout, kPrintSingleWrite};
    case NumericKind::Double: return {kPrintDoubleLayout, kPrintDoubleWrite};
  }
  return {kPrintDoubleLayout, kPrintDoubleWrite};
}

// Room for the layout bytes besides the string's own, console tabs included.
constexpr size_t kStringLayoutRoom = 4096;

// Strings up to this length always find room in the fixed item buffer, so
// their buffer check cannot fail and a file takes them on the direct road.
constexpr size_t kDirectStringLength = 4096;

// Whether any byte of the word is 0x0D or below (TAB, LF, FF and CR are the
// ones that move the column otherwise): a byte below 14 leaves its top bit
// set in (w - 0x0E0E...) & ~w.
inline bool WordHasLayoutByte(uint64_t w) {
  constexpr uint64_t kFourteens = 0x0E0E0E0E0E0E0E0Eull;
  constexpr uint64_t kTops = 0x8080808080808080ull;
  return ((w - kFourteens) & ~w & kTops) != 0;
}

// Copies the `count` bytes of a string item to `out` and tells whether any
// of them is a layout byte, eight bytes at a time; the last word overlaps
// the one before it when the count is not a multiple of eight.
bool CopyItemText(char* out, const char* bytes, size_t count) {
  if (count >= 8) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 < count; i += 8) {
      uint64_t w;
      std::memcpy(&w, bytes + i, 8);
      std::memcpy(out + i, &w, 8);
      any |= (w - 0x0E0E0E0E0E0E0E0Eull) & ~w;
    }
    uint64_t w;
    std::memcpy(&w, bytes + count - 8, 8);
    std::memcpy(out + count - 8, &w, 8);
    any |= (w - 0x0E0E0E0E0E0E0E0Eull) & ~w;
    return (any & 0x8080808080808080ull) != 0;
  }
  if (count >= 4) {
    uint32_t a, b;
    std::memcpy(&a, bytes, 4);
    std::memcpy(&b, bytes + count - 4, 4);
    std::memcpy(out, &a, 4);
    std::memcpy(out + count - 4, &b, 4);
    return WordHasLayoutByte(a | (uint64_t{b} << 32));
  }
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    out[i] = bytes[i];
    any |= static_cast<unsigned char>(bytes[i]) <= 0x0D;
  }
  return any;
}

// An item on a file channel, built in place: the bytes `make` writes (and
// whose column it returns), then the separator, one hand-over.
struct MadeItem {
  size_t length;
  uint16_t column;  // after the item's bytes
};

template <class Make>
void FileItem(ChannelSlot& slot, size_t capacity, ItemSeparator separator, ItemLocations at, Make make) {
  ChannelItemSpace space = BeginChannelItem(slot, capacity + kMaxSeparatorBytes);
  if (space.bytes == nullptr) RaiseRuntimeError(error_code::kOutOfMemory, at.layout);
  FileState& state = *slot.state;
  const MadeItem made = make(space.bytes, state.outputColumn);
  size_t length = made.length;
  uint16_t column = made.column;
  if (separator == ItemSeparator::EndOfStatement) {
    space.bytes[length++] = '\r';
    space.bytes[length++] = '\n';
    column = 0;
  } else if (separator != ItemSeparator::Adjacent) {
    length += LayOutSeparator(separator, column, state.lineWidth, space.bytes + length);
  }
  state.outputColumn = column;
  EndChannelItem(slot, space, length, at.write);
}

}  // namespace

void EmitNumberItem(NumericKind kind, Extended value, ItemSeparator separator) {
  if (kind == NumericKind::Double) value = static_cast<double>(value);
  if (ChannelSlot* slot = CurrentFileSlot()) {
    FileItem(*slot, kMaxNumberText + 1, separator, NumberLocations(kind), [&](char* out, uint16_t column) {
      size_t length = NumberToText(value, kind, out);
      out[length++] = ' ';
      // Number text holds no control byte: every byte is one column.
      return MadeItem{length, static_cast<uint16_t>(column + length)};
    });
    return;
  }
  char text[kMaxNumberText + 1];
  size_t length = NumberToText(value, kind, text);
  text[length++] = ' ';
  ItemLocations at = NumberLocations(kind);
  CurrentOutputTarget().LayOutAndWrite(text, length, separator, at.layout, at.write);
}

namespace {

// The free-format text of an integer: a blank or "-", then its digits.
size_t IntegerText(int32_t value, char* out) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int digits = 1;
  for (uint32_t rest = magnitude; rest >= 10; rest /= 10) ++digits;
  out[0] = value < 0 ? '-' : ' ';
  char* p = out + 1 + digits;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return static_cast<size_t>(digits) + 1;
}

}  // namespace

void EmitIntegerItem(NumericKind kind, int32_t value, ItemSeparator separator) {
  if (kind == NumericKind::Int16 || kind == NumericKind::Int32) {
    if (ChannelSlot* slot = CurrentFileSlot()) {
      FileItem(*slot, kMaxNumberText + 1, separator, NumberLocations(kind), [&](char* out, uint16_t column) {
        size_t length = IntegerText(value, out);
        out[length++] = ' ';
        return MadeItem{length, static_cast<uint16_t>(column + length)};
      });
      return;
    }
  }
  EmitNumberItem(kind, value, separator);
}

void EmitStringItem(std::string_view bytes, ItemSeparator separator) {
  if (bytes.size() <= kDirectStringLength) {
    if (ChannelSlot* slot = CurrentFileSlot()) {
      const ItemLocations at{kPrintStringLayout, kPrintStringWrite};
      FileItem(*slot, bytes.size(), separator, at, [&](char* out, uint16_t column) {
        // Most strings hold no control byte: every byte is one column.
        return MadeItem{bytes.size(), CopyItemText(out, bytes.data(), bytes.size())
                                          ? FileColumnAfter(column, bytes.data(), bytes.size())
                                          : static_cast<uint16_t>(column + bytes.size())};
      });
      return;
    }
  }
  // The console may double an item when it expands tabs.
  size_t room = bytes.size() + kStringLayoutRoom;
  if (room < ConsoleItemCapacity(bytes.size())) room = ConsoleItemCapacity(bytes.size());
  if (ItemBuffer(room) == nullptr) RaiseRuntimeError(error_code::kStringBufferUnavailable, kPrintStringBuffer);
  CurrentOutputTarget().LayOutAndWrite(bytes.data(), bytes.size(), separator, kPrintStringLayout, kPrintStringWrite);
}

void EmitStringItem(ItemSeparator separator) {
  TakenString item = TakeString();
  EmitStringItem(item.bytes(), separator);
}

void EmitEmptyStatement() { EmitStringItem(std::string_view(), ItemSeparator::EndOfStatement); }

}  // namespace dovrelt

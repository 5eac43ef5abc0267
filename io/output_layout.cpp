// `LayOutItem` and `WriteToChannel`: column bookkeeping, print zones and line
// ends for files and the console, and the one write per item. Nothing is
// held back between items or statements, so a file is complete up to its
// last item at any moment.
#include "io/output_layout.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "io/console_port.hpp"
#include "io/io_state_data.hpp"
#include "io/map_os_error.hpp"
#include "io/output_buffering.hpp"
#include "values/error_codes.hpp"
#include "platform/os_error.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

constexpr char kTab = 0x09;
constexpr char kLineFeed = 0x0A;
constexpr char kFormFeed = 0x0C;
constexpr char kCarriageReturn = 0x0D;

// The expanded console item, from `base`; returns its length (at most `limit`).
size_t ExpandTabs(const char* bytes, size_t count, size_t base, size_t limit, char* out) {
  size_t length = 0;
  for (size_t i = 0; i < count && length < limit; ++i) {
    if (bytes[i] != kTab) {
      out[length++] = bytes[i];
      continue;
    }
    do {
      out[length++] = ' ';
    } while ((base + length) % 8 != 0 && length < limit);
  }
  return length;
}

size_t ExpansionLimit(size_t count) { return std::max<size_t>(512, 2 * count); }

// ---- the item buffer ----------------------------------------------------------

// Numbers and ordinary strings fit the fixed part; only long strings need
// the grown one, which is then kept for the next long string.
constexpr size_t kFixedItemBuffer = 8192;
std::unique_ptr<char[]>& g_grownItemBuffer = g_ioState.scratch.grownItem;
size_t& g_grownCapacity = g_ioState.scratch.grownCapacity;
static_assert(sizeof(g_ioState.scratch.fixedItem) == kFixedItemBuffer);

}  // namespace

uint16_t FileColumnAfter(uint16_t column, const char* bytes, size_t count) {
  if (count == 1 && bytes[0] == kFormFeed) return 0;
  // Most items hold no control byte at all: every byte is one column.
  size_t i = 0;
  while (i < count && static_cast<unsigned char>(bytes[i]) > kCarriageReturn) ++i;
  uint16_t c = static_cast<uint16_t>(column + i);
  for (; i < count; ++i) {
    switch (bytes[i]) {
      case kTab: c = static_cast<uint16_t>(c - c % 8 + 8); break;
      case kLineFeed: break;
      case kCarriageReturn: c = 0; break;
      default: ++c; break;
    }
  }
  return c;
}

size_t LayOutSeparator(ItemSeparator separator, uint16_t& column, uint16_t width, char* out) {
  switch (separator) {
    case ItemSeparator::EndOfStatement:
      out[0] = kCarriageReturn;
      out[1] = kLineFeed;
      column = 0;
      return 2;
    case ItemSeparator::NextZone: {
      uint32_t c = column;
      uint32_t pad = kPrintZoneWidth - c % kPrintZoneWidth;
      if (width != 0 && (c + pad > width || width - (c + pad) < kPrintZoneWidth)) {
        out[0] = kCarriageReturn;
        out[1] = kLineFeed;
        column = 0;
        return 2;
      }
      std::memset(out, ' ', pad);
      column = static_cast<uint16_t>(c + pad);
      return pad;
    }
    case ItemSeparator::Adjacent: return 0;
  }
  return 0;
}

size_t LayOutFileItem(FileState& state, const char* bytes, size_t count, ItemSeparator separator, char* out) {
  uint16_t column = FileColumnAfter(state.outputColumn, bytes, count);
  if (count) std::memcpy(out, bytes, count);
  size_t length = count + LayOutSeparator(separator, column, state.lineWidth, out + count);
  state.outputColumn = column;
  return length;
}

size_t ConsoleItemCapacity(size_t count) { return ExpansionLimit(count) + kMaxSeparatorBytes; }

ConsoleLayout LayOutConsoleItem(uint16_t column, uint16_t width, const char* bytes, size_t count,
                                ItemSeparator separator, char* out) {
  const bool hasTabs = count != 0 && std::memchr(bytes, kTab, count) != nullptr;
  const size_t limit = ExpansionLimit(count);
  size_t length = count;
  if (hasTabs) {
    length = ExpandTabs(bytes, count, column, limit, out);
  } else if (count) {
    std::memcpy(out, bytes, count);
  }
  ConsoleLayout layout{length, false};
  uint32_t c = column;
  if (width != 0 && c != 0 && c + length > width) {
    layout.breakFirst = true;
    c = 0;
    // The item starts a new line, so its tab stops count from there.
    if (hasTabs) length = ExpandTabs(bytes, count, 0, limit, out);
  }
  c += length;
  uint16_t after = static_cast<uint16_t>(std::min<uint32_t>(c, UINT16_MAX));
  layout.length = length + LayOutSeparator(separator, after, width, out + length);
  return layout;
}

char* GrownItemBuffer(size_t capacity) {
  if (capacity > g_grownCapacity) {
    g_grownItemBuffer.reset();
    g_grownCapacity = 0;
    char* grown = new (std::nothrow) char[capacity];
    if (grown == nullptr) return nullptr;
    g_grownItemBuffer.reset(grown);
    g_grownCapacity = capacity;
  }
  return g_grownItemBuffer.get();
}

namespace {

// The file's position and size after `written` bytes went out at the
// channel's position, and the read-ahead they overlap dropped.
void AdvancePastWrite(FileState& state, size_t written) {
  const uint32_t start = state.position;
  state.position += static_cast<uint32_t>(written);
  state.handlePosition = state.position;
  state.size = std::max(state.size, state.position);
  ReadAheadBuffer& ahead = state.readAhead;
  if (ahead.length != 0 && start < ahead.start + ahead.length && ahead.start < state.position) ahead.length = 0;
}

}  // namespace

void RaiseWriteError(int error, uint32_t location) { RaiseOsError(error, location, FileOperation::Write); }

void WriteToChannelInGeneral(ChannelSlot& slot, const char* bytes, size_t count, uint32_t location) {
  if (count == 0) return;
  if (!IsWritableKind(slot.kind)) RaiseRuntimeError(error_code::kBadFileMode, location);
  FileState& state = *slot.state;
  // The channel counts its bytes in 32 bits: a file cannot grow past that.
  if (static_cast<uint64_t>(state.position) + count > UINT32_MAX) RaiseOsError(FileTooLargeOsError(), location, FileOperation::Write);
  if (state.outputCapacity != 0 && BufferOutput(slot, bytes, count, location)) return;
  FileSystem& files = CurrentFileSystem();
  if (state.handlePosition != state.position) {
    if (int error = files.Seek(slot.handle, state.position)) RaiseOsError(error, location, FileOperation::Write);
    state.handlePosition = state.position;
  }
  size_t written = 0;
  const int error = files.Write(slot.handle, bytes, count, written);
  AdvancePastWrite(state, written);
  if (error) RaiseOsError(error, location, FileOperation::Write);
}

void WriteToConsole(const char* bytes, size_t count, uint32_t location) {
  if (count == 0) return;
  ConsolePort* port = CurrentConsolePort();
  if (port == nullptr) RaiseRuntimeError(error_code::kNoConsoleWindow, location);
  port->Write(bytes, count);
}

}  // namespace dovrelt

// Laying out output items and writing them: `LayOutItem` for file channels
// and for the console, `WriteToChannel` for both. The output targets
// (output_target.cpp) put these together, one write per item; the input
// statements use the console writes for their prompts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/channel_table.hpp"
#include "io/io_state_data.hpp"
#include "platform/file_system.hpp"
#include "values/item_separator.hpp"

namespace dovrelt {

inline constexpr uint16_t kPrintZoneWidth = 14;

// The most bytes a separator adds to an item (a zone's blanks or CR LF).
inline constexpr size_t kMaxSeparatorBytes = kPrintZoneWidth;

// The column after `count` item bytes written from `column` on a file line:
// a lone form feed returns to 0; TAB goes to the next multiple of 8, CR to
// 0, LF leaves the column; every other byte adds one.
uint16_t FileColumnAfter(uint16_t column, const char* bytes, size_t count);

// The separator's bytes for a line at `column` of `width` (0: no limit),
// written to `out` (kMaxSeparatorBytes); returns their number and moves
// `column`.
size_t LayOutSeparator(ItemSeparator separator, uint16_t& column, uint16_t width, char* out);

// `LayOutItem` for a file channel: the item followed by its layout bytes in
// `out` (room for count + kMaxSeparatorBytes); the channel's `OutputColumn`
// moves. Returns the length.
size_t LayOutFileItem(FileState& state, const char* bytes, size_t count, ItemSeparator separator, char* out);

// `LayOutItem` for the console, whose cursor is at `column` of a line of
// `width` (0: no limit). TABs become blanks (the expanded item is cut at
// the larger of 512 bytes and twice the item's length). `out` needs room for
// ConsoleItemCapacity(count). `breakFirst` tells that the item does not fit
// in the rest of the line and a line end must be sent before it.
struct ConsoleLayout {
  size_t length;
  bool breakFirst;
};
size_t ConsoleItemCapacity(size_t count);
ConsoleLayout LayOutConsoleItem(uint16_t column, uint16_t width, const char* bytes, size_t count,
                                ItemSeparator separator, char* out);

// A buffer of at least `capacity` bytes for one item, kept from item to item
// (it only grows). nullptr when the memory cannot be had. (Inline: an item
// on an unbuffered channel asks it; most fit the fixed part.)
inline char* ItemBuffer(size_t capacity);

// `WriteToChannel` for a file slot: one write at the channel's position.
// Raises 51 for a channel that cannot be written, and the translated
// operating-system failure (a full disk gives 67) at `location`; the bytes
// that did reach the file before a failure stay counted. (Inline: every item
// of the default mode is one; the usual case is one write where the handle
// already stands.)
inline void WriteToChannel(ChannelSlot& slot, const char* bytes, size_t count, uint32_t location);

// `WriteToChannel` for the console: the bytes in one `ConsoleWrite`. Raises
// 1000 at `location` when there is no console.
void WriteToConsole(const char* bytes, size_t count, uint32_t location);

// ---- inline -----------------------------------------------------------------

// ItemBuffer beyond the fixed part: the grown buffer (out of line).
char* GrownItemBuffer(size_t capacity);

inline char* ItemBuffer(size_t capacity) {
  IoScratch& scratch = g_ioState.scratch;
  return capacity <= sizeof scratch.fixedItem ? scratch.fixedItem : GrownItemBuffer(capacity);
}

// WriteToChannel in every case but the usual one: a channel that cannot be
// written, a size past 32 bits, a buffered channel, a handle whose pointer
// is elsewhere, a read-ahead to drop, nothing to write (out of line).
void WriteToChannelInGeneral(ChannelSlot& slot, const char* bytes, size_t count, uint32_t location);

// Raises the translated failure `error` of a write at `location`.
[[noreturn]] void RaiseWriteError(int error, uint32_t location);

// Whether a channel of this kind may be written.
inline bool IsWritableKind(ChannelKind kind) {
  constexpr uint32_t kWritable = 1u << static_cast<uint32_t>(ChannelKind::OutputFile) |
                                 1u << static_cast<uint32_t>(ChannelKind::AppendFile) |
                                 1u << static_cast<uint32_t>(ChannelKind::BinaryWriteFile) |
                                 1u << static_cast<uint32_t>(ChannelKind::BinaryReadWriteFile);
  const uint32_t k = static_cast<uint32_t>(kind);
  return k < 32 && (kWritable >> k & 1u) != 0;
}

[[gnu::always_inline]] inline void WriteToChannel(ChannelSlot& slot, const char* bytes, size_t count, uint32_t location) {
  FileState* state = IsWritableKind(slot.kind) ? slot.state.get() : nullptr;
  if (state == nullptr || count == 0 || state->outputCapacity != 0 || state->handlePosition != state->position ||
      state->readAhead.length != 0 || static_cast<uint64_t>(state->position) + count > UINT32_MAX) [[unlikely]] {
    WriteToChannelInGeneral(slot, bytes, count, location);
    return;
  }
  size_t written;
  const int error = CurrentFileSystem().WriteInOneCall(slot.handle, bytes, count, written);
  // The file's position and size after the bytes that went out.
  state->position += static_cast<uint32_t>(written);
  state->handlePosition = state->position;
  if (state->size < state->position) state->size = state->position;
  if (error) [[unlikely]] RaiseWriteError(error, location);
}

}  // namespace dovrelt

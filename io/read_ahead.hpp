// Reading a file channel through its `ReadAheadBuffer`: the byte-by-byte
// scanners of the input statements ask for the bytes at a position and get
// a run of them from the buffer, which is refilled in large pieces (one read
// of up to 32768 bytes, never past the size the channel knows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/channel_table.hpp"

namespace dovrelt {

// The bytes of the channel's file from `position` on: returns a pointer to
// them and sets `available` to how many follow in the buffer (at most
// `limit`); 0 means there is no byte at `position` (the end of the file as
// far as the channel knows, or the file got shorter, which then becomes the
// size the channel knows). An operating-system
// failure raises its translated code at `location`.
// The readers ask for bytes that the buffer holds far more often than not:
// that answer is inline, and the rest goes to `ReadIntoReadAhead`.
// Reads the buffer again from `position`, whatever it holds now, and answers
// as ReadAheadBytes then does: for a reader that needs a run of bytes whole.
const char* ReadIntoReadAhead(ChannelSlot& slot, uint32_t position, size_t limit, size_t& available,
                              uint32_t location);

inline const char* ReadAheadBytes(ChannelSlot& slot, uint32_t position, size_t limit, size_t& available,
                                  uint32_t location);

inline const char* ReadAheadBytes(ChannelSlot& slot, uint32_t position, size_t limit, size_t& available,
                                  uint32_t location) {
  FileState& state = *slot.state;
  const ReadAheadBuffer& ahead = state.readAhead;
  if (position < state.size && limit != 0 && ahead.length != 0 && position >= ahead.start &&
      position - ahead.start < ahead.length) [[likely]] {
    const size_t offset = position - ahead.start;
    size_t count = ahead.length - offset;
    if (count > state.size - position) count = state.size - position;
    if (count > limit) count = limit;
    available = count;
    return ahead.bytes.get() + offset;
  }
  return ReadIntoReadAhead(slot, position, limit, available, location);
}

}  // namespace dovrelt

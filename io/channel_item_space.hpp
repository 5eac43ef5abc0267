// Where the bytes of one output item on a file channel are built: straight
// in the channel's output buffer when it is buffered and has room for the
// largest text the item can make, otherwise in the item buffer of
// output_layout.hpp, which then goes out with `WriteToChannel` (one write per
// item in the default mode, the buffer's own flush rule when buffered).
//
// Nothing of an item reaches the channel before `EndChannelItem`: a raise
// between the two leaves the file, its position and its buffer as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/channel_table.hpp"
#include "io/output_buffering.hpp"
#include "io/output_layout.hpp"

namespace dovrelt {

struct ChannelItemSpace {
  char* bytes = nullptr;  // room for the capacity asked for; nullptr: no memory
  bool inBuffer = false;  // the bytes are built in the channel's output buffer
};

// Whether the output buffer of a channel with state `s` has room for the
// next `capacity` bytes, which could not pass the channel's 32-bit size
// either (false without a buffer). The room starts at
// s.outputBuffer.get() + s.pendingLength.
inline bool HasBufferRoom(const FileState& s, size_t capacity);

// Room for at most `capacity` bytes of the next item of `slot`. The buffer
// is taken only for a channel that can be written and whose 32-bit size the
// item cannot pass; every other case takes the item buffer, so that the
// write raises what it always raised.
inline ChannelItemSpace BeginChannelItem(ChannelSlot& slot, size_t capacity);

// Hands the `count` bytes built in `space` to the channel: in its buffer
// they only become pending; from the item buffer they are written with
// `WriteToChannel` (failure raised at `location`).
inline void EndChannelItem(ChannelSlot& slot, const ChannelItemSpace& space, size_t count, uint32_t location);

// ---- inline: they run once per item (forced: the compiler would keep
// EndChannelItem, with its write, as a call of its own) ---------------------

inline bool HasBufferRoom(const FileState& s, size_t capacity) {
  // Only an output or append file gets a buffer (at its open), and its state
  // goes with its kind at the close: a buffer means a channel that can be written.
  return s.outputCapacity != 0 && capacity <= s.outputCapacity - s.pendingLength &&
         static_cast<uint64_t>(s.position) + capacity <= UINT32_MAX;
}

[[gnu::always_inline]] inline ChannelItemSpace BeginChannelItem(ChannelSlot& slot, size_t capacity) {
  FileState& s = *slot.state;
  if (HasBufferRoom(s, capacity)) return ChannelItemSpace{s.outputBuffer.get() + s.pendingLength, true};
  return ChannelItemSpace{ItemBuffer(capacity), false};
}

[[gnu::always_inline]] inline void EndChannelItem(ChannelSlot& slot, const ChannelItemSpace& space, size_t count, uint32_t location) {
  if (!space.inBuffer) {
    WriteToChannel(slot, space.bytes, count, location);
    return;
  }
  if (count == 0) return;
  CommitPendingBytes(*slot.state, static_cast<uint32_t>(count));
}

}  // namespace dovrelt

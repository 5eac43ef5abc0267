// The space of one file item: the channel's output buffer or the item
// buffer, and the hand-over of the finished bytes.
#include "io/channel_item_space.hpp"

#include <algorithm>
#include <atomic>

#include "io/output_buffering.hpp"
#include "io/output_layout.hpp"

namespace dovrelt {
namespace {

bool Writable(ChannelKind kind) {
  return kind == ChannelKind::OutputFile || kind == ChannelKind::AppendFile || kind == ChannelKind::BinaryWriteFile ||
         kind == ChannelKind::BinaryReadWriteFile;
}

}  // namespace

ChannelItemSpace BeginChannelItem(ChannelSlot& slot, size_t capacity) {
  FileState& s = *slot.state;
  if (s.outputCapacity != 0 && capacity <= s.outputCapacity - s.pendingLength && Writable(slot.kind) &&
      static_cast<uint64_t>(s.position) + capacity <= UINT32_MAX) {
    return ChannelItemSpace{s.outputBuffer.get() + s.pendingLength, true};
  }
  return ChannelItemSpace{ItemBuffer(capacity), false};
}

void EndChannelItem(ChannelSlot& slot, const ChannelItemSpace& space, size_t count, uint32_t location) {
  if (!space.inBuffer) {
    WriteToChannel(slot, space.bytes, count, location);
    return;
  }
  if (count == 0) return;
  FileState& s = *slot.state;
  MarkOutputPending();
  // The signal path reads the length: it must never cover unwritten bytes.
  std::atomic_signal_fence(std::memory_order_release);
  s.pendingLength += static_cast<uint32_t>(count);
  const uint32_t start = s.position;
  s.position += static_cast<uint32_t>(count);
  s.size = std::max(s.size, s.position);
  ReadAheadBuffer& ahead = s.readAhead;
  if (ahead.length != 0 && start < ahead.start + ahead.length && ahead.start < s.position) ahead.length = 0;
}

}  // namespace dovrelt

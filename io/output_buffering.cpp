// Buffered output: one buffer per sequential output channel, written when it
// fills and at every point where the user could look at the file (see the
// header). The buffer is allocated at the open, never per item.
#include "io/output_buffering.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "io/channel_table.hpp"
#include "io/io_state_data.hpp"
#include "io/map_os_error.hpp"

namespace dovrelt {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLongestWait = std::chrono::seconds(1);

IoState& g_buffering = g_ioState;
OutputClock& g_clock = g_ioState.outputClock;

Clock::time_point Now() { return g_clock ? g_clock() : Clock::now(); }

// The flush under way (`FlushInProgress`): what the signal path writes.
FlushInProgress& g_flush = g_ioState.flush;

// A piece: small enough that little is written twice, large enough that
// the pieces cost nothing next to the writes.
constexpr size_t kFlushPiece = 64 * 1024;

// Writes the slot's pending bytes from the file position `at` in pieces,
// recording the progress for the signal path. Returns the error number and
// the count written.
int WriteInPieces(ChannelSlot& slot, uint32_t at, uint32_t length, size_t& written) {
  FileSystem& files = CurrentFileSystem();
  g_flush.at = at;
  g_flush.length = length;
  g_flush.done = 0;
  std::atomic_signal_fence(std::memory_order_release);
  g_flush.slot = &slot;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  written = 0;
  int error = 0;
  while (written < length) {
    const size_t piece = std::min(kFlushPiece, size_t{length} - written);
    size_t n = 0;
    error = files.Write(slot.handle, slot.state->outputBuffer.get() + written, piece, n);
    written += n;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_flush.done = static_cast<uint32_t>(written);
    if (error || n < piece) break;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return error;
}

void EndFlush(FileState& s) {
  s.pendingLength = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_flush.slot = nullptr;
}

// Writes the pending bytes; on failure the channel keeps what reached the
// file, the rest is dropped, and the error number is returned.
int WritePending(ChannelSlot& slot) {
  FileState& s = *slot.state;
  if (s.pendingLength == 0) return 0;
  FileSystem& files = CurrentFileSystem();
  const uint32_t length = s.pendingLength;
  const uint32_t at = s.position - length;
  const bool atEnd = s.size == s.position;
  if (s.handlePosition != at) {
    if (int error = files.Seek(slot.handle, at)) {
      s.pendingLength = 0;
      s.position = at;
      if (atEnd) s.size = at;
      return error;
    }
    s.handlePosition = at;
  }
  size_t written = 0;
  // The pending length stays until the bytes are in the file: the signal
  // path sees them as long as they are not.
  const int error = WriteInPieces(slot, at, length, written);
  EndFlush(s);
  s.handlePosition = at + written;
  if (error) {
    s.position = at + static_cast<uint32_t>(written);
    if (atEnd) s.size = s.position;
  }
  return error;
}

bool HasPending(const ChannelSlot& slot) {
  return slot.state && slot.state->pendingLength != 0;
}

// Every file channel's pending bytes; returns the first failure (0 for none).
int WriteAllPending() {
  g_buffering.anyPending = false;
  int firstError = 0;
  for (size_t i = kDeviceSlotCount; i < kChannelSlotCount; ++i) {
    ChannelSlot& slot = ChannelSlotAt(i);
    if (!HasPending(slot)) continue;
    if (int error = WritePending(slot); error && !firstError) firstError = error;
  }
  return firstError;
}

}  // namespace

std::optional<size_t> ParseOutputBufferSize(std::string_view text) {
  size_t unit = 1;
  if (!text.empty()) {
    const char last = text.back();
    if (last == 'K' || last == 'k') unit = size_t{1} << 10;
    if (last == 'M' || last == 'm') unit = size_t{1} << 20;
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 10) return std::nullopt;
  size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  if (n > kMaxOutputBufferSize / unit) return std::nullopt;
  return n * unit;
}

void SetOutputBufferSize(size_t bytes) { g_buffering.outputBufferSize = std::min(bytes, kMaxOutputBufferSize); }

size_t OutputBufferSize() { return g_buffering.outputBufferSize; }

bool BufferOutput(ChannelSlot& slot, const char* bytes, size_t count, uint32_t location) {
  FileState& s = *slot.state;
  // Only writes move an output channel's position, so the bytes always go
  // right after the pending ones.
  if (s.pendingLength + count > s.outputCapacity) {
    FlushSlotOutput(slot, location);
    if (count > s.outputCapacity) return false;
  }
  std::memcpy(s.outputBuffer.get() + s.pendingLength, bytes, count);
  CommitPendingBytes(s, static_cast<uint32_t>(count));
  return true;
}

void StartPendingClock() {
  g_buffering.anyPending = true;
  g_buffering.pendingSince = Now();
}

int WritePendingOutput(ChannelSlot& slot) { return HasPending(slot) ? WritePending(slot) : 0; }

void FlushSlotOutput(ChannelSlot& slot, uint32_t location) {
  if (!HasPending(slot)) return;
  if (int error = WritePending(slot)) RaiseOsError(error, location, FileOperation::Write);
}

void FlushAllOutput(uint32_t location) {
  if (!g_buffering.anyPending) return;
  if (int error = WriteAllPending()) RaiseOsError(error, location, FileOperation::Write);
}

void FlushAllOutputQuietly() noexcept {
  if (g_buffering.anyPending) WriteAllPending();
}

void FlushOutputIfWaitedASecond(uint32_t location) {
  g_buffering.pumpsWithoutClock = 0;
  if (Now() - g_buffering.pendingSince < kLongestWait) return;
  FlushAllOutput(location);
}

OutputClock SetOutputClock(OutputClock clock) {
  OutputClock previous = g_clock;
  g_clock = clock;
  return previous;
}

void WritePendingOutputFromSignal() noexcept {
  // A flush cut short comes first, from where it had got to; its slot still
  // has its pending length and is skipped below.
  FileSystem& files = CurrentFileSystem();
  ChannelSlot* interrupted = g_flush.slot;
  if (interrupted != nullptr) {
    const uint32_t done = g_flush.done;
    if (files.Seek(interrupted->handle, g_flush.at + done) == 0) {
      size_t written = 0;
      files.Write(interrupted->handle, interrupted->state->outputBuffer.get() + done, g_flush.length - done, written);
    }
    interrupted->state->pendingLength = 0;
    g_flush.slot = nullptr;
  }
  if (!g_buffering.anyPending) return;
  for (size_t i = kDeviceSlotCount; i < kChannelSlotCount; ++i) {
    ChannelSlot& slot = ChannelSlotAt(i);
    FileState* s = slot.state.get();
    if (s == nullptr || s->pendingLength == 0) continue;
    const uint32_t length = s->pendingLength;
    const uint32_t at = s->position - length;
    if (s->handlePosition != at && files.Seek(slot.handle, at) != 0) continue;
    size_t written = 0;
    files.Write(slot.handle, s->outputBuffer.get(), length, written);
    s->pendingLength = 0;
    s->handlePosition = at + written;
  }
}

}  // namespace dovrelt

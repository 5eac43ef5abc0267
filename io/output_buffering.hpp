// Buffered output, the user's choice: with `DOVRELT_OUTPUT_BUFFER=<size>` the
// bytes of sequential output files are gathered in one buffer per channel
// and reach the file together, instead of one write per item.
//
// What a user can see stays as without it: every pending byte is written
// before the program waits for input or a key, before any report, at every
// close and on every way out of the run, at least once a second while the run
// computes (from the statement hook's pump), and from the fatal-signal path.
// A write that fails raises the write fault at the statement that made the
// bytes reach the file; what was written before stays written.
#pragma once

#include <atomic>
#include <chrono>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "io/channel_table.hpp"
#include "io/io_state_data.hpp"
#include "io/raise_sites.hpp"

namespace dovrelt {

// The largest buffer a user may ask for.
inline constexpr size_t kMaxOutputBufferSize = size_t{1} << 30;

// "<digits>" bytes, or with a "K" or "M" suffix (either case) KiB or MiB, up
// to kMaxOutputBufferSize; 0 is unbuffered. Nothing else is a size.
std::optional<size_t> ParseOutputBufferSize(std::string_view text);

// 0: unbuffered (the default). Channels opened afterwards take the size.
void SetOutputBufferSize(size_t bytes);
size_t OutputBufferSize();

// Appends the bytes of one item to the slot's buffer, writing the buffer
// first when they do not fit. False, with the buffer written, when they
// never would: the caller writes them directly.
bool BufferOutput(ChannelSlot& slot, const char* bytes, size_t count, uint32_t location);

// Takes `count` bytes that now stand right after the channel's pending ones
// in its buffer (copied there by BufferOutput, or built there in place by
// channel_item_space.hpp) as pending: the one-second clock starts with the
// first of them, the channel's position and size move past them, and the
// read-ahead they overlap is dropped. (Inline: it runs once per item.)
inline void CommitPendingBytes(FileState& s, uint32_t count);

// Writes the slot's pending bytes; returns the OS error when the file takes
// less than all of them (what did not fit is dropped), 0 otherwise.
int WritePendingOutput(ChannelSlot& slot);

// Writes the slot's pending bytes. Raises the write fault (at `location`)
// when the file takes less than all of them.
void FlushSlotOutput(ChannelSlot& slot, uint32_t location);

// Every channel's pending bytes. The raising form is for input statements;
// the quiet one for reports and the end of the run, where a failure cannot
// be reported any more (what could not be written is dropped).
void FlushAllOutput(uint32_t location);
void FlushAllOutputQuietly() noexcept;

// From the statement hook's pump: flushes when bytes have waited a second.
// The steady clock is read at every 8th call only (bytes wait at most that
// many pumps longer); a clock set with SetOutputClock at every call.
// (Inline: the pump comes every few statements, and mostly nothing waits or
// the clock is not due.)
inline void FlushOutputWhenDue(uint32_t location);

// The clock of the once-a-second rule: the steady clock, unless a test set
// another (nullptr: the steady clock again). Returns the previous one.
using OutputClock = std::chrono::steady_clock::time_point (*)();
OutputClock SetOutputClock(OutputClock clock);

// From a fatal signal: writes what is pending with no allocation, no lock
// and no raise.
void WritePendingOutputFromSignal() noexcept;

// ---- inline -----------------------------------------------------------------

// FlushOutputWhenDue once the clock is to be read (out of line).
void FlushOutputIfWaitedASecond(uint32_t location);

inline constexpr uint32_t kPumpsPerClockLook = 8;

inline void FlushOutputWhenDue(uint32_t location) {
  if (!g_ioState.anyPending) return;
  // A pump comes every few statements, so the bytes still wait a second and
  // well under a millisecond more, and reading the clock stops being a
  // measurable part of a long computation. A test's clock is read at every
  // pump, as its tests step it pump by pump.
  if (g_ioState.outputClock == nullptr && ++g_ioState.pumpsWithoutClock < kPumpsPerClockLook) return;
  FlushOutputIfWaitedASecond(location);
}

// The first pending byte starts the one-second clock (out of line: it reads the clock).
void StartPendingClock();

inline void CommitPendingBytes(FileState& s, uint32_t count) {
  if (!g_ioState.anyPending) [[unlikely]]
    StartPendingClock();
  // The signal path reads the length: it must never cover unwritten bytes.
  std::atomic_signal_fence(std::memory_order_release);
  s.pendingLength += count;
  const uint32_t start = s.position;
  s.position += count;
  if (s.position > s.size) s.size = s.position;
  ReadAheadBuffer& ahead = s.readAhead;
  if (ahead.length != 0 && start < ahead.start + ahead.length && ahead.start < s.position) [[unlikely]]
    ahead.length = 0;
}

}  // namespace dovrelt

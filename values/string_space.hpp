// The string space: where the bytes of every string value live.
// A `StringBlock` is a piece of it with one owner at a time: a string
// variable, a Temporary on the string stack, or a consumer's `TakenString`.
// Released blocks of the usual sizes are kept for the next request of the same
// size class, so a loop that keeps making and dropping strings settles into a
// state where it asks the system for no memory at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "values/error_codes.hpp"
#include "values/raise_sites.hpp"
#include "values/string_block.hpp"
#include "values/values_state_data.hpp"

namespace dovrelt {

// The longest string value, in bytes.
inline constexpr uint32_t kMaxStringLength = 2147483647;

// A block that holds at least `bytes` bytes; 0 bytes gives the empty block and
// never fails. When the memory cannot be had, raises `code` at `location`
// (by default: the string space cannot grow).
inline StringBlock AcquireStringBlock(size_t bytes, uint16_t code = error_code::kStringSpaceFull,
                                      uint32_t location = kStringSpaceFullLocation);

// Gives the block back (kept for reuse or returned to the system) and leaves
// it empty. The empty block is accepted.
inline void ReleaseStringBlock(StringBlock& block) noexcept;

// Returns every kept block to the system: for the end of the run, and for
// tests that need the next request to reach the memory source.
void ReleasePooledStringSpace() noexcept;

struct StringSpaceCounts {
  size_t blocksInUse = 0;   // acquired and not yet released: held by variables and temporaries
  size_t blocksPooled = 0;  // released and kept for reuse
  size_t bytesPooled = 0;
};
StringSpaceCounts CurrentStringSpaceCounts() noexcept;

// Where new blocks come from; tests replace it to make requests fail. A source
// returns nullptr when it has no memory, and otherwise memory from
// `::operator new(bytes, std::nothrow)`, which is how blocks are given back.
using StringSpaceSource = void* (*)(size_t bytes);
// Installs a source and returns the previous one; nullptr restores the default.
StringSpaceSource SetStringSpaceSource(StringSpaceSource source);

// ---- inline -----------------------------------------------------------------

// Copies `count` bytes between blocks (or into one): the few bytes of a short
// value as two overlapping words, a longer one with memcpy.
inline void CopyStringBytes(char* to, const char* from, size_t count) {
  if (count >= 8 && count <= 16) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + count - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + count - 8, &b, 8);
  } else if (count >= 4 && count < 8) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + count - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + count - 4, &b, 4);
  } else if (count < 4) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, count);
  }
}

// The full forms, which every request and release can take.
StringBlock AcquireStringBlockFromSpace(size_t bytes, uint16_t code, uint32_t location);
void ReleaseStringBlockToSpace(StringBlock& block) noexcept;

// The blocks of the smallest class (most values are a few bytes) come from
// and go back to their free list inline. Not under the address sanitizer,
// where the full forms poison and unpoison the kept blocks.
inline constexpr size_t kSmallestStringBlock = 32;
inline constexpr size_t kMaxPooledStringBytes = size_t{16} << 20;
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSmallBlocksInline = false;
#else
inline constexpr bool kSmallBlocksInline = true;
#endif

inline StringBlock AcquireStringBlock(size_t bytes, uint16_t code, uint32_t location) {
  if (kSmallBlocksInline && bytes - 1 < kSmallestStringBlock) {
    StringSpacePools& space = g_valuesState.stringSpace;
    if (StringSpacePools::FreeBlock* kept = space.free[0]) {
      space.free[0] = kept->next;
      --space.blocksPooled;
      space.bytesPooled -= kSmallestStringBlock;
      ++space.blocksInUse;
      return {reinterpret_cast<char*>(kept), kSmallestStringBlock};
    }
  }
  return AcquireStringBlockFromSpace(bytes, code, location);
}

inline void ReleaseStringBlock(StringBlock& block) noexcept {
  StringSpacePools& space = g_valuesState.stringSpace;
  if (kSmallBlocksInline && block.capacity == kSmallestStringBlock &&
      space.bytesPooled + kSmallestStringBlock <= kMaxPooledStringBytes) {
    auto* link = reinterpret_cast<StringSpacePools::FreeBlock*>(block.data);
    link->next = space.free[0];
    space.free[0] = link;
    --space.blocksInUse;
    ++space.blocksPooled;
    space.bytesPooled += kSmallestStringBlock;
    block = {};
    return;
  }
  ReleaseStringBlockToSpace(block);
}

}  // namespace dovrelt

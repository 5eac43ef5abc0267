// `FindFirstOf`: where a run of ordinary bytes ends in a line the input
// statements read (a row record of a sheet is over a thousand bytes, and
// both the field reader and the field split walk it). Sixteen bytes are
// looked at together; what is left at the end, byte by byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dovrelt {

// The first position in [from, end) whose byte is one of `Stops`, or `end`.
// (The first byte of a block is the lowest byte of its words.)
template <unsigned char... Stops>
inline size_t FindFirstOf(const char* text, size_t from, size_t end) {
  static_assert(std::endian::native == std::endian::little);
  using Block = unsigned char __attribute__((vector_size(16)));
  size_t i = from;
  while (end - i >= 16) {
    Block block;
    std::memcpy(&block, text + i, 16);
    const auto hits = ((block == Stops) | ...);
    uint64_t low, high;
    std::memcpy(&low, &hits, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&hits) + 8, 8);
    if ((low | high) != 0) {
      return i + (low != 0 ? static_cast<size_t>(std::countr_zero(low)) / 8
                           : 8 + static_cast<size_t>(std::countr_zero(high)) / 8);
    }
    i += 16;
  }
  for (; i < end; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (((byte == Stops) || ...)) return i;
  }
  return end;
}

}  // namespace dovrelt

// The string space: size-classed blocks with one free list per class.
// Blocks up to 1 MiB have power-of-two capacities from 32 bytes up, and a
// released one goes onto the free list of its class (as long as the kept bytes
// stay under a ceiling); a request takes from the list of its own class first.
// Larger blocks are rounded up to the 256 KB growth step and go straight back
// to the system: a huge value is rare, and keeping it would pin its memory.
//
// The free lists are threaded through the kept blocks themselves, and all the
// state is a constant-initialised aggregate, so the space needs no memory of
// its own and is never destroyed before a string variable that outlives it.
#include "values/string_space.hpp"

#include <bit>
#include <new>

#include "values/runtime_error.hpp"
#include "values/values_state_data.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define DOVRELT_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define DOVRELT_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define DOVRELT_POISON(address, size) ((void)(address), (void)(size))
#define DOVRELT_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace dovrelt {
namespace {

constexpr unsigned kSmallestClassShift = 5;  // 32 bytes
constexpr unsigned kLargestClassShift = 20;  // 1 MiB
constexpr size_t kClassCount = kLargestClassShift - kSmallestClassShift + 1;
constexpr size_t kLargestClassBytes = size_t{1} << kLargestClassShift;
constexpr size_t kGrowthStep = 262144;
constexpr size_t kMaxPooledBytes = kMaxPooledStringBytes;

using FreeBlock = StringSpacePools::FreeBlock;
static_assert(kSmallestStringBlock == size_t{1} << kSmallestClassShift);
static_assert(StringSpacePools::kClassCount == kClassCount);

StringSpacePools& g_space = g_valuesState.stringSpace;

unsigned ClassOf(size_t bytes) {
  const unsigned shift = bytes <= 1 ? 0 : static_cast<unsigned>(std::bit_width(bytes - 1));
  return (shift < kSmallestClassShift ? kSmallestClassShift : shift) - kSmallestClassShift;
}

size_t ClassBytes(unsigned sizeClass) { return size_t{1} << (sizeClass + kSmallestClassShift); }

bool IsClassCapacity(size_t capacity) {
  return capacity >= ClassBytes(0) && capacity <= kLargestClassBytes && (capacity & (capacity - 1)) == 0;
}

void* FromSource(size_t bytes) {
  if (g_space.source) return g_space.source(bytes);
  return ::operator new(bytes, std::nothrow);
}

// A kept block is poisoned except for its link, so that a view read after its
// hold was released shows up under the address sanitizer.
void Keep(char* data, size_t capacity) {
  auto* link = reinterpret_cast<FreeBlock*>(data);
  FreeBlock*& head = g_space.free[ClassOf(capacity)];
  link->next = head;
  head = link;
  DOVRELT_POISON(data + sizeof(FreeBlock), capacity - sizeof(FreeBlock));
  ++g_space.blocksPooled;
  g_space.bytesPooled += capacity;
}

}  // namespace

StringBlock AcquireStringBlockFromSpace(size_t bytes, uint16_t code, uint32_t location) {
  if (bytes == 0) return {};
  size_t capacity;
  if (bytes <= kLargestClassBytes) {
    const unsigned sizeClass = ClassOf(bytes);
    capacity = ClassBytes(sizeClass);
    if (FreeBlock* kept = g_space.free[sizeClass]) {
      g_space.free[sizeClass] = kept->next;
      --g_space.blocksPooled;
      g_space.bytesPooled -= capacity;
      ++g_space.blocksInUse;
      DOVRELT_UNPOISON(kept, capacity);
      return {reinterpret_cast<char*>(kept), capacity};
    }
  } else {
    capacity = (bytes + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  }
  void* memory = FromSource(capacity);
  if (!memory) RaiseRuntimeError(code, location);
  ++g_space.blocksInUse;
  return {static_cast<char*>(memory), capacity};
}

void ReleaseStringBlockToSpace(StringBlock& block) noexcept {
  if (!block.data) return;
  --g_space.blocksInUse;
  if (IsClassCapacity(block.capacity) && g_space.bytesPooled + block.capacity <= kMaxPooledBytes) {
    Keep(block.data, block.capacity);
  } else {
    ::operator delete(block.data);
  }
  block = {};
}

void ReleasePooledStringSpace() noexcept {
  for (unsigned sizeClass = 0; sizeClass < kClassCount; ++sizeClass) {
    while (FreeBlock* kept = g_space.free[sizeClass]) {
      g_space.free[sizeClass] = kept->next;
      DOVRELT_UNPOISON(kept, ClassBytes(sizeClass));
      ::operator delete(kept);
    }
  }
  g_space.blocksPooled = 0;
  g_space.bytesPooled = 0;
}

StringSpaceCounts CurrentStringSpaceCounts() noexcept {
  return {g_space.blocksInUse, g_space.blocksPooled, g_space.bytesPooled};
}

StringSpaceSource SetStringSpaceSource(StringSpaceSource source) {
  StringSpaceSource old = g_space.source;
  g_space.source = source;
  return old;
}

}  // namespace dovrelt

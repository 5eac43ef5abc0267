// The string stack: a fixed array of 85 entries, so that pushing never needs
// memory for the stack itself, and the holds consumers take from it.
#include "values/string_stack.hpp"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"
#include "values/values_state_data.hpp"

namespace dovrelt {
namespace {

using Entry = StringStackEntries::Entry;
static_assert(std::size(StringStackEntries{}.entries) == kStringStackEntries);

StringStackEntries& g_stack = g_valuesState.stringStack;

// The slot is written without a bounds check, so each caller must first make sure that depth is
// below kStringStackEntries. A null `variable` marks the entry as a Temporary, even an empty one;
// TakeString branches on that alone.
void Push(const StringVariable* variable, StringBlock block, uint32_t length) {
  Entry& entry = g_stack.entries[g_stack.depth++];
  entry.variable = variable;
  entry.block = block;
  entry.length = length;
}

}  // namespace

// ============================================================================
// Pushing
// ============================================================================

void EnsureStringStackRoom() {
  if (g_stack.depth == kStringStackEntries) RaiseRuntimeError(error_code::kStringStackFull, kStringStackFullLocation);
}

void PushStringConstant(std::string_view text) {
  assert(text.size() <= kMaxStringLength);
  EnsureStringStackRoom();
  StringBlock block = AcquireStringBlock(text.size());
  if (!text.empty()) CopyStringBytes(block.data, text.data(), text.size());
  Push(nullptr, block, static_cast<uint32_t>(text.size()));
}

void PushEmptyString() {
  EnsureStringStackRoom();
  Push(nullptr, {}, 0);
}

void PushTemporaryOnFullStack(StringBlock block) {
  ReleaseStringBlock(block);
  RaiseRuntimeError(error_code::kStringStackFull, kStringStackFullLocation);
}

// ============================================================================
// Taking and releasing
// ============================================================================

TakenString::TakenString(TakenString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      kind_(std::exchange(other.kind_, StringKind::Unassigned)),
      block_(std::exchange(other.block_, {})) {}

TakenString& TakenString::operator=(TakenString&& other) noexcept {
  // Without this test, a self-assignment would release the very bytes it is meant to keep.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    kind_ = std::exchange(other.kind_, StringKind::Unassigned);
    block_ = std::exchange(other.block_, {});
  }
  return *this;
}

StringBlock TakenString::PassOnBlock() noexcept {
  // For a reference `block_` is already empty, so only the view of the variable's bytes is
  // dropped.
  StringBlock block = std::exchange(block_, {});
  data_ = nullptr;
  length_ = 0;
  kind_ = StringKind::Unassigned;
  return block;
}

void TakeFromEmptyStringStack() {
  std::fputs("dovrelt: string taken from an empty string stack\n", stderr);
  std::abort();
}

size_t StringStackDepth() { return g_stack.depth; }

void ReleaseStringStackTo(size_t depth) {
  // Works from the top down: going from depth 5 to 2 releases entries 4, 3 and 2.
  while (g_stack.depth > depth) {
    Entry& entry = g_stack.entries[--g_stack.depth];
    ReleaseStringBlock(entry.block);
    entry = {};
  }
}

void EmptyStringStack() { ReleaseStringStackTo(0); }

}  // namespace dovrelt

// The string stack: the pending operands of the string expression being
// evaluated, at most 85 of them. An entry either refers to a string variable
// or holds a Temporary; a Temporary's bytes belong to its entry until an
// operation or a consumer takes it, and the taker either passes them on or
// releases them. Between statements the stack is empty.
//
// A consumer (an output item, a file service, a conversion to a number) takes
// the final value with `TakeString`. The `TakenString` releases a Temporary
// when it is destroyed, so the bytes go back also when the consumer raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "values/raise_sites.hpp"
#include "values/string_space.hpp"
#include "values/string_value.hpp"
#include "values/values_state_data.hpp"

namespace dovrelt {

inline constexpr size_t kStringStackEntries = 85;

// Pushes a reference to the variable: the value seen by the taker is the
// variable's value at the time of taking. Raises 16 at 0xC501 when the stack
// is full. (Inline, as TakeString and a hold's release: they run for every
// operand of every string expression.)
inline void PushStringVariable(const StringVariable& variable);
// Pushes a Temporary copy of the text (at most 2147483647 bytes). Raises 16
// at 0xC501 when the stack is full, 82 at 0xC503 without memory for the copy.
void PushStringConstant(std::string_view text);
// Pushes an empty Temporary. Raises 16 at 0xC501 when the stack is full.
void PushEmptyString();

// A consumer's hold on a value taken from the stack. For a Temporary it owns
// the bytes; for a reference the bytes are the variable's and stay valid until
// the variable is next assigned.
class TakenString {
 public:
  TakenString() = default;
  TakenString(TakenString&& other) noexcept;
  TakenString& operator=(TakenString&& other) noexcept;
  TakenString(const TakenString&) = delete;
  TakenString& operator=(const TakenString&) = delete;
  ~TakenString() {
    if (block_.data != nullptr) ReleaseStringBlock(block_);
  }

  std::string_view bytes() const { return {data_, length_}; }
  uint32_t length() const { return length_; }
  // Temporary, or the kind of the variable referred to (Unassigned or Variable).
  StringKind kind() const { return kind_; }
  bool IsTemporary() const { return kind_ == StringKind::Temporary; }

  // Room in a Temporary's block (0 for a reference or an empty Temporary):
  // an operation may build its result in place when it fits.
  size_t capacity() const { return block_.capacity; }
  // Hands a Temporary's block on to a new owner (an assignment, an operation
  // building its result in place); the hold is empty afterwards. A reference
  // gives the empty block.
  StringBlock PassOnBlock() noexcept;
  // Gives the bytes back now instead of at destruction; the hold is empty.
  void Release() noexcept {
    data_ = nullptr;
    length_ = 0;
    kind_ = StringKind::Unassigned;
    if (block_.data != nullptr) ReleaseStringBlock(block_);
  }

 private:
  friend TakenString TakeString();

  const char* data_ = nullptr;
  uint32_t length_ = 0;
  StringKind kind_ = StringKind::Unassigned;
  StringBlock block_;
};

// Takes the top value. Taking from an empty stack is a fault in the caller
// and ends the process.
inline TakenString TakeString();

size_t StringStackDepth();
// Releases the entries above `depth` (none when the stack is not deeper).
void ReleaseStringStackTo(size_t depth);
// Releases every entry.
void EmptyStringStack();

// ---- for the string operations --------------------------------------------

// Pushes a Temporary of `length` bytes that takes over `block` (the empty
// block for length 0). When the stack is full the block is released and 16
// raised at 0xC501.
inline void PushTemporary(StringBlock block, uint32_t length);
// Raises 16 at 0xC501 when one more entry does not fit, so that an operation
// can check before it acquires memory for its result.
void EnsureStringStackRoom();

// ---- inline -----------------------------------------------------------------

// The fault of taking from an empty stack: a message, then the process ends.
[[noreturn]] void TakeFromEmptyStringStack();

// The full stack's raise for PushTemporary, the block released first.
void PushTemporaryOnFullStack(StringBlock block);

inline void PushTemporary(StringBlock block, uint32_t length) {
  StringStackEntries& stack = g_valuesState.stringStack;
  if (stack.depth == kStringStackEntries) [[unlikely]]
    PushTemporaryOnFullStack(block);
  StringStackEntries::Entry& entry = stack.entries[stack.depth++];
  entry.variable = nullptr;
  entry.block = block;
  entry.length = length;
}

inline void PushStringVariable(const StringVariable& variable) {
  StringStackEntries& stack = g_valuesState.stringStack;
  if (stack.depth == kStringStackEntries) [[unlikely]]
    EnsureStringStackRoom();  // raises
  StringStackEntries::Entry& entry = stack.entries[stack.depth++];
  entry.variable = &variable;
  entry.block = {};
  entry.length = 0;
}

inline TakenString TakeString() {
  StringStackEntries& stack = g_valuesState.stringStack;
  if (stack.depth == 0) [[unlikely]]
    TakeFromEmptyStringStack();
  StringStackEntries::Entry& entry = stack.entries[--stack.depth];
  TakenString taken;
  if (entry.variable) {
    const std::string_view bytes = entry.variable->bytes();
    taken.data_ = bytes.data();
    taken.length_ = static_cast<uint32_t>(bytes.size());
    taken.kind_ = entry.variable->kind();
  } else {
    taken.block_ = entry.block;
    taken.data_ = entry.block.data;
    taken.length_ = entry.length;
    taken.kind_ = StringKind::Temporary;
  }
  entry = {};
  return taken;
}

}  // namespace dovrelt

// String values: counted byte strings of Shift-JIS text, 0 to 2147483647 bytes.
// Lengths and positions count bytes; no operation knows about double-byte
// characters, any byte value may occur, and no terminator is part of a value.
//
// A `StringVariable` is a program string variable. It starts empty and
// unassigned, gets its values only through `AssignString`, and keeps its block
// of the string space between assignments, so that a variable assigned over and
// over with values of similar length reuses its memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "values/string_space.hpp"

namespace dovrelt {

enum class StringKind : uint8_t { Unassigned = 0, Variable = 0x10, Temporary = 0x20 };

class StringVariable {
 public:
  constexpr StringVariable() = default;
  ~StringVariable() { ReleaseStringBlock(block_); }

  // A variable has one identity: the string stack refers to it by address.
  StringVariable(const StringVariable&) = delete;
  StringVariable& operator=(const StringVariable&) = delete;

  std::string_view bytes() const { return {block_.data, length_}; }
  uint32_t length() const { return length_; }
  // Unassigned until the first assignment, Variable afterwards.
  StringKind kind() const { return kind_; }

 private:
  friend void AssignString(StringVariable& target);

  StringBlock block_;
  uint32_t length_ = 0;
  StringKind kind_ = StringKind::Unassigned;
};

}  // namespace dovrelt

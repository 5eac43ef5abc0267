// The string operations of expressions and the string assignment.
// Every operation takes its operands from the top of the string stack (right
// operand on top) and pushes its result as a Temporary. A Temporary operand is
// released once it is no longer needed, also when the operation raises; where
// its block can hold the result, the result is built in it without new memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "values/raise_sites.hpp"
#include "values/string_value.hpp"

namespace dovrelt {

// Takes the top value and makes it the variable's value; the variable's old
// bytes are released. A Temporary's bytes are taken over without a copy; a
// variable's value (also the target's own) is copied, into the target's
// present block when it is large enough. Afterwards the kind is Variable.
void AssignString(StringVariable& target);

// Takes right, then left; pushes left followed by right. 15 at 0xC401 when the
// result would be longer than 2147483647 bytes.
void ConcatStrings();

// The first min(n, length) bytes; 5 at 0x9901 for a negative n.
void LeftSubstring(int32_t n);
// min(count, length - start + 1) bytes from the 1-based byte position start;
// empty when start is beyond the end. 5 at 0x9A01 for start < 1 or count < 0.
void MiddleSubstring(int32_t start, int32_t count);
// The last min(n, length) bytes; 5 at 0x9B01 for a negative n.
void RightSubstring(int32_t n);

// The bytes of `text` that MiddleSubstring and RightSubstring would push, with
// the same raises, for an expression that reads them at once (as the value
// of a field cut from a variable) and needs no string on the stack.
std::string_view MiddlePart(std::string_view text, int32_t start, int32_t count);
std::string_view RightPart(std::string_view text, int32_t n);

// Pushes the string with one byte per code, in order. 5 at 0x9201 for a code
// outside 0..255, 7 at 0x9202 without memory.
void CharCodesToString(std::initializer_list<int32_t> codes);

// Takes right, then left: negative, 0 or positive for left smaller than, equal
// to or greater than right. Bytes compare as unsigned values; a proper prefix
// is smaller.
int CompareStrings();

}  // namespace dovrelt

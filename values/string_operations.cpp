// The string operations and the string assignment, on the string stack.
// Operands are held as `TakenString`s from the moment they are taken, so every
// raise (a bad argument, no memory) gives a Temporary operand back on its way
// out. A Temporary operand that can hold the result is reused for it: cutting
// a substring out of a Temporary, or appending to one with room left, needs
// neither new memory nor a second copy.
#include "values/string_operations.hpp"

#include <algorithm>
#include <cstring>

#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

// The offset is applied only when there is something to copy: an empty
// result may have no block at all.
void CopyBytes(const StringBlock& to, uint32_t offset, std::string_view from) {
  if (!from.empty()) CopyStringBytes(to.data + offset, from.data(), from.size());
}

// Pushes `count` bytes of `source` from the 0-based `offset`; the range lies
// within the source.
[[gnu::always_inline]] inline void PushPart(TakenString& source, uint32_t offset, uint32_t count) {
  if (source.IsTemporary()) {
    StringBlock block = source.PassOnBlock();
    if (offset != 0 && count != 0) std::memmove(block.data, block.data + offset, count);
    PushTemporary(block, count);
    return;
  }
  StringBlock block = AcquireStringBlock(count);
  CopyBytes(block, 0, source.bytes().substr(offset, count));
  source.Release();
  PushTemporary(block, count);
}

}  // namespace

// ============================================================================
// Assignment
// ============================================================================

void AssignString(StringVariable& target) {
  TakenString value = TakeString();
  const uint32_t length = value.length();
  if (value.IsTemporary()) {
    StringBlock old = target.block_;
    target.block_ = value.PassOnBlock();
    ReleaseStringBlock(old);
  } else if (value.bytes().data() != target.block_.data) {
    // Another variable's value. Blocks have one owner, so the same bytes mean
    // the target itself (or two empty values): nothing to copy then.
    if (length > target.block_.capacity) {
      StringBlock fresh = AcquireStringBlock(length);
      CopyBytes(fresh, 0, value.bytes());
      ReleaseStringBlock(target.block_);
      target.block_ = fresh;
    } else {
      CopyBytes(target.block_, 0, value.bytes());
    }
  }
  target.length_ = length;
  target.kind_ = StringKind::Variable;
}

// ============================================================================
// Concatenation
// ============================================================================

void ConcatStrings() {
  TakenString right = TakeString();
  TakenString left = TakeString();
  const uint64_t total = uint64_t{left.length()} + uint64_t{right.length()};
  if (total > kMaxStringLength) {
    right.Release();
    left.Release();
    RaiseRuntimeError(error_code::kStringTooLong, kConcatTooLongLocation);
  }
  const uint32_t leftLength = left.length();
  const uint32_t rightLength = right.length();
  const auto length = static_cast<uint32_t>(total);

  if (left.IsTemporary() && left.capacity() >= length) {
    StringBlock block = left.PassOnBlock();
    CopyBytes(block, leftLength, right.bytes());
    right.Release();
    PushTemporary(block, length);
  } else if (right.IsTemporary() && right.capacity() >= length) {
    StringBlock block = right.PassOnBlock();
    if (rightLength != 0) std::memmove(block.data + leftLength, block.data, rightLength);
    CopyBytes(block, 0, left.bytes());
    left.Release();
    PushTemporary(block, length);
  } else {
    StringBlock block = AcquireStringBlock(length);
    CopyBytes(block, 0, left.bytes());
    CopyBytes(block, leftLength, right.bytes());
    right.Release();
    left.Release();
    PushTemporary(block, length);
  }
}

// ============================================================================
// Substrings
// ============================================================================

void LeftSubstring(int32_t n) {
  TakenString source = TakeString();
  if (n < 0) RaiseRuntimeError(error_code::kBadArgument, kLeftSubstringLocation);
  PushPart(source, 0, std::min(static_cast<uint32_t>(n), source.length()));
}

namespace {

// Where MID$ and RIGHT$ cut a text of `length` bytes: offset and count.
struct Cut {
  uint32_t offset;
  uint32_t count;
};

Cut MiddleCut(uint32_t length, int32_t start, int32_t count) {
  if (start < 1 || count < 0) RaiseRuntimeError(error_code::kBadArgument, kMiddleSubstringLocation);
  const auto first = static_cast<uint32_t>(start);
  if (first > length) return {0, 0};
  return {first - 1, std::min(static_cast<uint32_t>(count), length - first + 1)};
}

Cut RightCut(uint32_t length, int32_t n) {
  if (n < 0) RaiseRuntimeError(error_code::kBadArgument, kRightSubstringLocation);
  const uint32_t count = std::min(static_cast<uint32_t>(n), length);
  return {length - count, count};
}

}  // namespace

void MiddleSubstring(int32_t start, int32_t count) {
  TakenString source = TakeString();
  const Cut cut = MiddleCut(source.length(), start, count);
  PushPart(source, cut.offset, cut.count);
}

void RightSubstring(int32_t n) {
  TakenString source = TakeString();
  const Cut cut = RightCut(source.length(), n);
  PushPart(source, cut.offset, cut.count);
}

std::string_view MiddlePart(std::string_view text, int32_t start, int32_t count) {
  const Cut cut = MiddleCut(static_cast<uint32_t>(text.size()), start, count);
  return text.substr(cut.offset, cut.count);
}

std::string_view RightPart(std::string_view text, int32_t n) {
  const Cut cut = RightCut(static_cast<uint32_t>(text.size()), n);
  return text.substr(cut.offset, cut.count);
}

// ============================================================================
// Codes to string, comparison
// ============================================================================

void CharCodesToString(std::initializer_list<int32_t> codes) {
  // A negative code, read as unsigned, is too large as well.
  for (int32_t code : codes) {
    if (static_cast<uint32_t>(code) > 255) RaiseRuntimeError(error_code::kBadArgument, kCharCodeLocation);
  }
  EnsureStringStackRoom();
  StringBlock block = AcquireStringBlock(codes.size(), error_code::kOutOfMemory, kCharCodeMemoryLocation);
  char* out = block.data;
  for (int32_t code : codes) *out++ = static_cast<char>(static_cast<unsigned char>(code));
  PushTemporary(block, static_cast<uint32_t>(codes.size()));
}

int CompareStrings() {
  TakenString right = TakeString();
  TakenString left = TakeString();
  const std::string_view a = left.bytes();
  const std::string_view b = right.bytes();
  const size_t common = std::min(a.size(), b.size());
  if (common < 16) {
    // A short common part (a field against its mark) byte by byte.
    for (size_t i = 0; i < common; ++i) {
      const auto x = static_cast<unsigned char>(a[i]);
      const auto y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
  } else {
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace dovrelt

// Numeric arrays: descriptor, creation and element access.
// An array has lower bounds 0 in every dimension, zero-filled storage in one
// contiguous block, and the first subscript varying fastest: element
// (s1, s2, ..., sk) lies s1 + c1 * (s2 + c2 * (s3 + ...)) elements from the
// start, ci being the element count (upper bound + 1) of dimension i.
//
// An array is created once, by `CreateArray` or implicitly by its first
// element access (upper bound 10 in every dimension, with the kind and number
// of subscripts of that access), and keeps its storage until it is destroyed.
// Element access is inline: a few unsigned compares and multiply-adds, no
// allocation, the creation check being one pointer test.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "values/numeric_kind.hpp"
#include "values/raise_sites.hpp"

namespace dovrelt {

// The upper bound an array gets when it is used before it is created.
inline constexpr int32_t kImplicitUpperBound = 10;

// The dimension record keeps its counts in place; the program's statements
// never use more dimensions than this.
inline constexpr int kMaxArrayDimensions = 60;

// Bytes per element: 2, 4, 4, 8.
constexpr uint32_t ElementSize(NumericKind kind) {
  switch (kind) {
    case NumericKind::Int16: return 2;
    case NumericKind::Int32: return 4;
    case NumericKind::Single: return 4;
    case NumericKind::Double: return 8;
  }
  return 0;
}

// The C++ type that holds an element of each kind.
template <class T>
concept ArrayElementType =
    std::same_as<T, int16_t> || std::same_as<T, int32_t> || std::same_as<T, float> || std::same_as<T, double>;

template <ArrayElementType T>
inline constexpr NumericKind kElementKind = std::is_same_v<T, int16_t>   ? NumericKind::Int16
                                            : std::is_same_v<T, int32_t> ? NumericKind::Int32
                                            : std::is_same_v<T, float>   ? NumericKind::Single
                                                                         : NumericKind::Double;

struct ArrayDimensionRecord {
  uint8_t count = 0;                                    // number of dimensions
  uint32_t elementCounts[kMaxArrayDimensions] = {};     // upper bound + 1, per dimension
};

// Storage is obtained zero-filled (so the pages of a large array that are
// never written cost nothing) and released with `std::free`. Tests replace the
// source to make it fail; it returns nullptr when the memory cannot be had.
using ArrayStorageSource = void* (*)(size_t bytes);
// Installs a source and returns the previous one; nullptr restores calloc.
ArrayStorageSource SetArrayStorageSource(ArrayStorageSource source);

class NumericArray {
 public:
  // The state byte before creation; it is 0 once the array is created.
  static constexpr uint8_t kNotCreated = 0xFF;

  NumericArray() = default;
  NumericArray(const NumericArray&) = delete;
  NumericArray& operator=(const NumericArray&) = delete;
  // Moving hands the storage over; the source is left as never created.
  NumericArray(NumericArray&& other) noexcept { *this = std::move(other); }
  NumericArray& operator=(NumericArray&& other) noexcept {
    if (this != &other) {
      state_ = std::exchange(other.state_, kNotCreated);
      kind_ = other.kind_;
      storage_ = std::move(other.storage_);
      dimensions_ = std::exchange(other.dimensions_, ArrayDimensionRecord{});
    }
    return *this;
  }

  uint8_t state() const { return state_; }
  bool created() const { return storage_ != nullptr; }
  NumericKind kind() const { return kind_; }
  const ArrayDimensionRecord& dimensions() const { return dimensions_; }
  // Start of the storage; nullptr until the array is created.
  void* data() const { return storage_.get(); }
  // Total size of the storage in bytes (0 until created).
  size_t byteSize() const;

 private:
  struct FreeStorage {
    void operator()(void* p) const noexcept { std::free(p); }
  };

  friend void CreateArrayWithBounds(NumericArray&, NumericKind, const int32_t*, int);

  uint8_t state_ = kNotCreated;
  NumericKind kind_ = NumericKind::Int16;
  std::unique_ptr<void, FreeStorage> storage_;
  ArrayDimensionRecord dimensions_;
};

// Creates the array with the given upper bounds (one per dimension). Raises
// 10 if it already has storage, 5 for a bound that is negative or above
// 2147483646, 9 when the element count or byte size does not fit, 7 when the
// memory cannot be had.
void CreateArray(NumericArray& array, NumericKind kind, std::initializer_list<int32_t> upperBounds);

// The same with the bounds in a buffer; `count` must be 1..kMaxArrayDimensions.
void CreateArrayWithBounds(NumericArray& array, NumericKind kind, const int32_t* upperBounds, int count);

// Creation on first use: upper bound 10 in each of `dimensionCount` dimensions.
void CreateArrayImplicitly(NumericArray& array, NumericKind kind, int dimensionCount);

// Raises 9 at `location`. Never returns.
[[noreturn]] void RaiseSubscriptError(uint32_t location);

namespace array_detail {

// The subscript checks and the offset, for an array that has storage.
template <ArrayElementType T, class... Subscripts>
inline T& CheckedElement(NumericArray& array, Subscripts... subscripts) {
  constexpr int n = static_cast<int>(sizeof...(Subscripts));
  assert(array.kind() == kElementKind<T> && array.dimensions().count == n);
  const uint32_t s[n] = {static_cast<uint32_t>(static_cast<int32_t>(subscripts))...};
  const uint32_t* counts = array.dimensions().elementCounts;
  if (s[n - 1] >= counts[n - 1]) [[unlikely]] RaiseSubscriptError(kLastSubscriptLocation);
  for (int i = n - 2; i >= 0; --i) {
    if (s[i] >= counts[i]) [[unlikely]] RaiseSubscriptError(kOtherSubscriptLocation);
  }
  size_t offset = s[n - 1];
  for (int i = n - 2; i >= 0; --i) offset = offset * counts[i] + s[i];
  return static_cast<T*>(array.data())[offset];
}

// First use of an array. Out of line, with the subscripts by value, so that
// the access itself never joins a path that may have changed the descriptor.
template <ArrayElementType T, class... Subscripts>
[[gnu::noinline, gnu::cold]] T& CreateAndLocate(NumericArray& array, Subscripts... subscripts) {
  CreateArrayImplicitly(array, kElementKind<T>, static_cast<int>(sizeof...(Subscripts)));
  return CheckedElement<T>(array, subscripts...);
}

}  // namespace array_detail

// Locates one element for reading or writing, creating the array on first
// use. Subscripts are 32-bit (16-bit ones widen); their number must equal the
// array's number of dimensions, and T the array's element kind. The last
// subscript is checked first, then the others from the last to the first;
// each must be below its dimension's count read as unsigned, so a negative
// subscript fails like one past the upper bound.
//
//   float& h = ArrayElement<float>(grid, row, column);
template <ArrayElementType T, class... Subscripts>
  requires(sizeof...(Subscripts) >= 1 && sizeof...(Subscripts) <= kMaxArrayDimensions &&
           ((std::same_as<Subscripts, int32_t> || std::same_as<Subscripts, int16_t>) && ...))
inline T& ArrayElement(NumericArray& array, Subscripts... subscripts) {
  if (!array.created()) [[unlikely]] return array_detail::CreateAndLocate<T>(array, subscripts...);
  return array_detail::CheckedElement<T>(array, subscripts...);
}

}  // namespace dovrelt

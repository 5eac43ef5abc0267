// Numeric arrays: creation with its bound and size checks, and the raises of
// element access.
#include "values/numeric_array.hpp"

#include <cstdio>

#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"
#include "values/values_state_data.hpp"

namespace dovrelt {
namespace {

void* CallocStorage(size_t bytes) { return std::calloc(1, bytes); }


[[noreturn]] void Raise(uint16_t code, uint32_t location) {
  RaiseRuntimeError(code, location);
  std::abort();  // a non-zero raise does not return
}

// A wrong number of dimensions is a fault of the calling code, not of the run.
[[noreturn]] void DimensionCountFault(int count) {
  std::fprintf(stderr, "numeric array with %d dimensions (1..%d supported)\n", count, kMaxArrayDimensions);
  std::abort();
}

constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr uint64_t kMaxBytes = 2147483647u;
constexpr uint32_t kMaxUpperBound = 2147483646u;

}  // namespace

ArrayStorageSource SetArrayStorageSource(ArrayStorageSource source) {
  ArrayStorageSource old = g_valuesState.arrayStorage;
  g_valuesState.arrayStorage = source;
  return old ? old : &CallocStorage;
}

size_t NumericArray::byteSize() const {
  if (!created()) return 0;
  size_t n = ElementSize(kind_);
  for (int i = 0; i < dimensions_.count; ++i) n *= dimensions_.elementCounts[i];
  return n;
}

void CreateArrayWithBounds(NumericArray& array, NumericKind kind, const int32_t* upperBounds, int count) {
  if (count < 1 || count > kMaxArrayDimensions) DimensionCountFault(count);
  if (array.created()) Raise(error_code::kArrayCreatedTwice, kArrayCreatedTwiceLocation);

  // The descriptor is filled only when everything has succeeded, so a failed
  // creation leaves the array as it was.
  ArrayDimensionRecord record;
  record.count = static_cast<uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    const auto bound = static_cast<uint32_t>(upperBounds[i]);  // a negative bound reads as huge
    if (bound > kMaxUpperBound) Raise(error_code::kBadArgument, kArrayBoundLocation);
    record.elementCounts[i] = bound + 1;
  }

  uint64_t elements = 1;
  for (int i = 0; i < count; ++i) {
    elements *= record.elementCounts[i];  // both factors below 2^32: no wrap
    if (elements > kMax32) Raise(error_code::kSubscriptOutOfRange, kArrayCountTooLargeLocation);
  }
  const uint64_t bytes = elements * ElementSize(kind);
  if (bytes > kMax32) Raise(error_code::kSubscriptOutOfRange, kArrayBytesTooLargeLocation);
  if (bytes > kMaxBytes) Raise(error_code::kSubscriptOutOfRange, kArrayBytesAboveLimitLocation);

  ArrayStorageSource source = g_valuesState.arrayStorage ? g_valuesState.arrayStorage : &CallocStorage;
  void* storage = source(static_cast<size_t>(bytes));
  if (storage == nullptr) Raise(error_code::kOutOfMemory, kArrayCountTooLargeLocation);

  array.storage_.reset(storage);
  array.kind_ = kind;
  array.dimensions_ = record;
  array.state_ = 0;
}

void CreateArray(NumericArray& array, NumericKind kind, std::initializer_list<int32_t> upperBounds) {
  CreateArrayWithBounds(array, kind, upperBounds.begin(), static_cast<int>(upperBounds.size()));
}

void CreateArrayImplicitly(NumericArray& array, NumericKind kind, int dimensionCount) {
  if (dimensionCount < 1 || dimensionCount > kMaxArrayDimensions) DimensionCountFault(dimensionCount);
  int32_t bounds[kMaxArrayDimensions];
  for (int i = 0; i < dimensionCount; ++i) bounds[i] = kImplicitUpperBound;
  CreateArrayWithBounds(array, kind, bounds, dimensionCount);
}

void RaiseSubscriptError(uint32_t location) { Raise(error_code::kSubscriptOutOfRange, location); }

}  // namespace dovrelt

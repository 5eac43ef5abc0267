// Numeric arrays: creation checks, implicit creation on first use, subscript
// checks in their order, and the storage layout.
#include "values/numeric_array.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

// Creation has to reject sizes in a fixed order, and the location tells which check fired: first
// each bound by itself, then the element count, then the byte size against 32 bits, then against
// 2147483647. Each row gets its own array, so one failure can't influence the next.
TEST(CreateArray, SizeAndBoundChecks) {
  struct Case {
    const char* name;
    NumericKind kind;
    std::vector<int32_t> bounds;
    uint16_t code;
    uint32_t location;
  };
  // Bounds are inclusive, so a bound b gives b + 1 elements. {65535, 32767} is 65536 * 32768 =
  // 2^31 elements, a count that fits in 32 bits, but at 2 bytes each it needs 2^32 bytes and
  // raises at 0xC702. The single bound 2147483646 needs 4294967294 bytes, which still fits in 32
  // bits, so only the last check catches it.
  const Case cases[] = {
      {"negative bound", NumericKind::Single, {10, -1}, error_code::kBadArgument, 0x1003},
      {"bound 2147483647", NumericKind::Int16, {2147483647}, error_code::kBadArgument, 0x1003},
      {"2^32 elements", NumericKind::Int16, {65535, 65535}, error_code::kSubscriptOutOfRange, 0xC701},
      {"2^31 elements of 2 bytes: 2^32 bytes", NumericKind::Int16, {65535, 32767}, error_code::kSubscriptOutOfRange, 0xC702},
      {"largest bound, 2 bytes each: above 2147483647 bytes", NumericKind::Int16, {2147483646}, error_code::kSubscriptOutOfRange, 0xC703},
      {"2^29 singles: 2^31 bytes", NumericKind::Single, {65535, 8191}, error_code::kSubscriptOutOfRange, 0xC703},
      {"2^28 doubles: 2^31 bytes", NumericKind::Double, {16383, 16383}, error_code::kSubscriptOutOfRange, 0xC703},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumericArray array;
    EXPECT_RAISES(c.code, c.location, CreateArrayWithBounds(array, c.kind, c.bounds.data(), int(c.bounds.size())));
    // A rejected creation must leave the array as it was, not half set up.
    EXPECT_FALSE(array.created());
  }
}

TEST(CreateArray, SecondCreationRaises) {
  NumericArray explicitFirst;
  CreateArray(explicitFirst, NumericKind::Double, {4});
  EXPECT_EQ(0, explicitFirst.state());
  EXPECT_RAISES(error_code::kArrayCreatedTwice, 0x1002, CreateArray(explicitFirst, NumericKind::Double, {4}));

  NumericArray usedFirst;
  // This first use creates the array with bound 10, so the explicit creation after it counts as
  // the second one.
  ArrayElement<int32_t>(usedFirst, 0) = 1;
  EXPECT_RAISES(error_code::kArrayCreatedTwice, 0x1002, CreateArray(usedFirst, NumericKind::Int32, {20}));
  // The refused creation must not clear or replace the storage already in use.
  EXPECT_EQ(1, ArrayElement<int32_t>(usedFirst, 0));
}

void* NoMemory(size_t) { return nullptr; }

// The fixture's reset puts the default storage source back.
class ArrayStorageMissing : public testing_support::FreshState {};

TEST_F(ArrayStorageMissing, CreationAndFirstUseRaise) {
  SetArrayStorageSource(&NoMemory);
  NumericArray array;
  // 3001 * 3001 singles take 36024004 bytes, which passes the size checks, so the failure comes
  // from the storage source. The location is that of the element count check; the error code tells
  // the two apart.
  EXPECT_RAISES(error_code::kOutOfMemory, 0xC701, CreateArray(array, NumericKind::Single, {3000, 3000}));
  EXPECT_RAISES(error_code::kOutOfMemory, 0xC701, ArrayElement<float>(array, 0, 0));
  EXPECT_FALSE(array.created());
}

// The last dimension has a location of its own, while the first two share 0xBF03. {4, 6, 3} is
// wrong in all three places and must report 0xBF02.
TEST(ArrayElement, BoundsAreInclusiveAndCheckedLastDimensionFirst) {
  NumericArray array;
  CreateArray(array, NumericKind::Int16, {3, 5, 2});
  ArrayElement<int16_t>(array, 3, 5, 2) = 7;
  EXPECT_EQ(7, ArrayElement<int16_t>(array, int16_t{3}, int16_t{5}, int16_t{2}));
  EXPECT_EQ(0, ArrayElement<int16_t>(array, 0, 0, 0));

  struct Case {
    int32_t s1, s2, s3;
    uint32_t location;
  };
  const Case cases[] = {
      {0, 0, 3, 0xBF02},   {0, 0, -1, 0xBF02},  {4, 6, 3, 0xBF02},  // the last one is checked first
      {0, 6, 0, 0xBF03},   {-1, 0, 0, 0xBF03},  {4, 0, 0, 0xBF03},  {4, 6, 0, 0xBF03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.s1 << "," << c.s2 << "," << c.s3);
    EXPECT_RAISES(error_code::kSubscriptOutOfRange, c.location, ArrayElement<int16_t>(array, c.s1, c.s2, c.s3));
  }
}

// Each element holds its own subscripts as decimal digits, so a swapped or misplaced element shows
// up in the raw block. Element (1, 2, 3) holds 123 and lies at 1 + 3 * (2 + 4 * 3) = 43.
TEST(ArrayElement, FirstSubscriptVariesFastest) {
  NumericArray array;
  CreateArray(array, NumericKind::Double, {2, 3, 4});  // counts 3, 4, 5
  for (int32_t k = 0; k <= 4; ++k)
    for (int32_t j = 0; j <= 3; ++j)
      for (int32_t i = 0; i <= 2; ++i) ArrayElement<double>(array, i, j, k) = 100 * i + 10 * j + k;

  const double* raw = static_cast<const double*>(array.data());
  EXPECT_EQ(60u * sizeof(double), array.byteSize());
  for (int32_t k = 0; k <= 4; ++k)
    for (int32_t j = 0; j <= 3; ++j)
      for (int32_t i = 0; i <= 2; ++i) EXPECT_EQ(100 * i + 10 * j + k, raw[i + 3 * (j + 4 * k)]);
}

// The element type picks the kind and the number of subscripts picks the dimensions; each
// dimension then has 11 elements, 0 to 10.
TEST(ArrayElement, UseBeforeCreationCreatesWithUpperBoundTen) {
  NumericArray array;
  EXPECT_EQ(0.0f, ArrayElement<float>(array, 10, 10));
  EXPECT_TRUE(array.created());
  EXPECT_EQ(NumericKind::Single, array.kind());
  EXPECT_EQ(2, array.dimensions().count);
  EXPECT_EQ(11u, array.dimensions().elementCounts[0]);
  EXPECT_EQ(11u, array.dimensions().elementCounts[1]);
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xBF03, ArrayElement<float>(array, 11, 0));
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xBF02, ArrayElement<float>(array, 0, 11));

  // The size checks apply: 11^9 two-byte elements need more than 32 bits of
  // bytes, 11^10 elements more than 32 bits of count.
  NumericArray nine;
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xC702, ArrayElement<int16_t>(nine, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  NumericArray ten;
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xC701, ArrayElement<int16_t>(ten, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(NumericArray, MoveHandsOverTheStorage) {
  NumericArray source;
  CreateArray(source, NumericKind::Int32, {5});
  ArrayElement<int32_t>(source, 5) = 42;
  NumericArray target = std::move(source);
  EXPECT_EQ(42, ArrayElement<int32_t>(target, 5));
  EXPECT_FALSE(source.created());
  EXPECT_EQ(NumericArray::kNotCreated, source.state());
  // Subscript 10 would be out of range if the moved-from array had kept its bound of 5.
  EXPECT_EQ(0, ArrayElement<int32_t>(source, 10));  // a fresh array again, bound 10
}

// Resident pages of this process, from /proc.
long ResidentPages() {
  // The first two numbers in statm are the total and the resident size, both in pages; -1 reports
  // a failed read.
  long size = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident;
}

TEST(ArrayElement, ElevationSizedGridIsOneLazyZeroBlock) {
  const long before = ResidentPages();
  NumericArray grid;
  CreateArray(grid, NumericKind::Single, {3000, 3000});
  // Measured before any element is accessed, because the reads and the write below bring in pages
  // themselves.
  const long after = ResidentPages();
  ASSERT_EQ(36024004u, grid.byteSize());

  const float* start = static_cast<const float*>(grid.data());
  EXPECT_EQ(start, &ArrayElement<float>(grid, 0, 0));
  // 3000 + 3001 * 3000 = 9006000, the last of the 3001 * 3001 elements.
  EXPECT_EQ(start + 9006000, &ArrayElement<float>(grid, 3000, 3000));
  EXPECT_EQ(start + 3001, &ArrayElement<float>(grid, 0, 1));
  EXPECT_EQ(0.0f, ArrayElement<float>(grid, 1500, 2999));
  ArrayElement<float>(grid, 3000, 3000) = -999.0f;
  EXPECT_EQ(-999.0f, start[9006000]);
  EXPECT_RAISES(error_code::kSubscriptOutOfRange, 0xBF02, ArrayElement<float>(grid, 0, 3001));

  // Zero-filled without touching its 8800 pages: far fewer become resident.
  ASSERT_GE(before, 0);
  // The margin leaves room for pages that the process touches for other reasons.
  EXPECT_LT(after - before, 1000);
}

}  // namespace
}  // namespace dovrelt

// The string services in a steady loop ask the system for no memory.
// This program replaces the global allocation functions and counts every
// call; the loop does what the sheet scan and the writers do per record and per
// line: a record read into a variable, five-byte fields cut out of it and
// compared with "-9999", header lines put together with double quotes, a file
// name built from pieces, output items taken by a consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "values/string_operations.hpp"
#include "values/string_stack.hpp"

namespace {
std::atomic<size_t> g_allocations{0};

void* Allocate(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
}  // namespace

// These are the allocation functions themselves, so malloc and free are
// their match; the compiler's check for mismatched pairs does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace dovrelt {
namespace {

struct ScanRun {
  StringVariable record, drive, code, path, line;
  std::string recordText;
  size_t missing = 0;
  size_t written = 0;

  ScanRun() {
    for (int i = 0; i < 200; ++i) recordText += (i % 7 == 0) ? "-9999" : "  123";
    recordText += "\x93\xfa\x96\x7b";
    PushStringConstant("Q:");
    AssignString(drive);
    PushStringConstant("53394611");
    AssignString(code);
  }

  void OneRecord() {
    PushStringConstant(recordText);  // what the line input hands over
    AssignString(record);
    for (int32_t k = 0; k < 200; ++k) {
      PushStringVariable(record);
      MiddleSubstring(1 + 5 * k, 5);
      PushStringConstant("-9999");
      if (CompareStrings() == 0) ++missing;
    }

    PushStringVariable(drive);
    PushStringConstant("\\data\\");
    ConcatStrings();
    PushStringVariable(code);
    LeftSubstring(4);
    ConcatStrings();
    PushStringConstant("\\");
    ConcatStrings();
    PushStringVariable(code);
    ConcatStrings();
    PushStringConstant(".mem");
    ConcatStrings();
    AssignString(path);

    PushStringConstant("Charset ");
    CharCodesToString({34});
    ConcatStrings();
    PushStringConstant("WindowsJapanese");
    ConcatStrings();
    CharCodesToString({34});
    ConcatStrings();
    AssignString(line);
    PushStringVariable(line);
    TakenString item = TakeString();
    written += item.length();

    PushStringConstant("Pline 5");
    PushStringVariable(record);
    RightSubstring(9);
    ConcatStrings();
    TakenString polygon = TakeString();
    written += polygon.length();
    PushEmptyString();
    written += TakeString().length();
  }
};

TEST(StringAllocation, SteadyStateAllocatesNothing) {
  ScanRun run;
  ReleasePooledStringSpace();

  // The counter sees the string space: the first round has to fill it.
  size_t before = g_allocations.load();
  run.OneRecord();
  ASSERT_GT(g_allocations.load(), before);
  run.OneRecord();

  before = g_allocations.load();
  for (int i = 0; i < 1000; ++i) run.OneRecord();
  const size_t during = g_allocations.load() - before;

  EXPECT_EQ(0u, during);
  EXPECT_EQ(0u, StringStackDepth());
  EXPECT_EQ(size_t{1002} * 29, run.missing);
  EXPECT_EQ("Q:\\data\\5339\\53394611.mem", run.path.bytes());
  EXPECT_EQ("Charset \"WindowsJapanese\"", run.line.bytes());
  EXPECT_EQ(size_t{1002} * (25 + 7 + 9), run.written);
}

}  // namespace
}  // namespace dovrelt

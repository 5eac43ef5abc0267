// The output and input statements allocate nothing once they run steadily:
// this program counts every operator new across a loop of statements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "io/output_target.hpp"
#include "io/print_items.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "values/string_stack.hpp"
#include "values/string_value.hpp"

namespace {
// Raised by the replaced operators below for the whole program, test framework included, so it
// means something only between a reset and the check that follows.
size_t g_allocations = 0;
}

// These are the allocation functions themselves, so malloc and free are
// their match; the compiler's check for mismatched pairs does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  // The array forms forward to the single-object ones, so an allocation is counted once. A size of
  // zero becomes 1 because malloc(0) may return null, which would be mistaken for exhausted
  // memory.
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace dovrelt {
namespace {

using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;

TEST(SteadyState, StatementsOnChannelsAllocateNothing) {
  ScratchFolder scratch;
  ScopedCurrentDirectory cwd(scratch.path());
  std::string input;
  // Each round adds two lines, one for the field list and one for the whole-line read, so one run
  // of the statements uses up exactly one round.
  for (int i = 0; i < 300; ++i) input += "  12.5, " + std::to_string(i) + ", name" + std::to_string(i) + "\r\nline\r\n";
  testing_support::WriteFileBytes((scratch.path() / "cells.txt").string(), input);
  OpenChannel("cells.txt", OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  OpenChannel("rows.mid", OpenMode::NewOutput, ShareRead, 2, std::nullopt);

  float h = 0;
  int16_t n = 0;
  // Declared outside the lambda so the same variables receive every round.
  StringVariable name, line;
  auto statements = [&] {
    SelectFileInput(InputStatement::FieldList, 1);
    ReadFieldList({h, n, name});
    SelectFileInput(InputStatement::LineInput, 1);
    ReadLineInto(line);
    SelectFileOutput(2, 0x5301, 0x5302);
    EmitNumberItem(NumericKind::Single, h, ItemSeparator::Adjacent);
    PushStringConstant(",");
    EmitStringItem(ItemSeparator::Adjacent);
    EmitNumberItem(NumericKind::Int16, n, ItemSeparator::NextZone);
    PushStringVariable(name);
    EmitStringItem(ItemSeparator::EndOfStatement);
    return AtEndOfData(1);
  };
  // Ten unmeasured rounds let first-use allocations happen before the counter is reset.
  for (int i = 0; i < 10; ++i) statements();
  g_allocations = 0;
  for (int i = 0; i < 280; ++i) statements();
  EXPECT_EQ(0u, g_allocations);
  // Rounds 0 to 9 warm up and 10 to 289 are measured, so this call reads round 290. Nine rounds
  // remain in the file, hence the 0 from AtEndOfData.
  EXPECT_EQ(0, statements());
  EXPECT_EQ("name290", name.bytes());
  CloseAllChannels();
}

}  // namespace
}  // namespace dovrelt

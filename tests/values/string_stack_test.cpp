// The string stack: references against copies, the 85-entry limit, releasing
// to a depth, the consumer's hold, and the errors for exhausted memory. The
// string space's block count is the leak detector: a Temporary that is not
// given back leaves it raised.
#include "values/string_stack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "values/error_codes.hpp"
#include "values/string_operations.hpp"

namespace dovrelt {
namespace {

size_t BlocksInUse() { return CurrentStringSpaceCounts().blocksInUse; }

std::string TakeText() {
  TakenString taken = TakeString();
  return std::string(taken.bytes());
}

// Goes through the stack, so it needs one free entry for a moment and leaves the depth as it was.
void Assign(StringVariable& variable, std::string_view text) {
  PushStringConstant(text);
  AssignString(variable);
}

class StringStack : public testing_support::FreshState {};

TEST_F(StringStack, NeverAssignedVariableReadsEmpty) {
  StringVariable never;
  EXPECT_EQ("", never.bytes());
  EXPECT_EQ(0u, never.length());
  EXPECT_EQ(StringKind::Unassigned, never.kind());

  // The Unassigned kind survives the push, so a consumer can still tell this value from an
  // assigned empty string.
  PushStringVariable(never);
  TakenString taken = TakeString();
  EXPECT_EQ("", taken.bytes());
  EXPECT_EQ(StringKind::Unassigned, taken.kind());

  PushStringVariable(never);
  MiddleSubstring(1, 5);
  EXPECT_EQ("", TakeText());
}

TEST_F(StringStack, VariableIsPushedByReferenceAndConstantAsCopy) {
  StringVariable variable;
  Assign(variable, "before");
  PushStringVariable(variable);
  Assign(variable, "after");  // taken from above the reference
  TakenString reference = TakeString();
  EXPECT_EQ("after", reference.bytes());
  EXPECT_EQ(StringKind::Variable, reference.kind());
  EXPECT_FALSE(reference.IsTemporary());

  std::string text = "abc";
  PushStringConstant(text);
  // Changing the caller's buffer after the push shows that the constant's bytes were copied.
  text[0] = 'X';
  TakenString copy = TakeString();
  EXPECT_EQ("abc", copy.bytes());
  EXPECT_TRUE(copy.IsTemporary());
}

TEST_F(StringStack, EightySixthEntryRaises16) {
  StringVariable variable;
  // Mixes the three kinds of entry. The last two, at i = 83 and 84, are an empty string and a
  // variable reference, which the concatenation further down joins.
  for (size_t i = 0; i < kStringStackEntries; ++i) {
    if (i % 3 == 0) PushStringVariable(variable);
    else if (i % 3 == 1) PushStringConstant("entry");
    else PushEmptyString();
  }
  // A push refused for lack of an entry must not keep a block it obtained for its bytes.
  const size_t before = BlocksInUse();
  EXPECT_RAISES(error_code::kStringStackFull, 0xC501, PushStringVariable(variable));
  EXPECT_RAISES(error_code::kStringStackFull, 0xC501, PushStringConstant("one too many"));
  EXPECT_RAISES(error_code::kStringStackFull, 0xC501, PushEmptyString());
  EXPECT_RAISES(error_code::kStringStackFull, 0xC501, CharCodesToString({34}));
  EXPECT_EQ(kStringStackEntries, StringStackDepth());
  EXPECT_EQ(before, BlocksInUse());

  // An operation on a full stack frees entries before it pushes.
  ConcatStrings();
  // Joining two entries into one leaves 84, so exactly one more push fits.
  PushStringConstant("fits again");
  EXPECT_EQ(kStringStackEntries, StringStackDepth());
}

TEST_F(StringStack, ReleaseToADepthGivesTheTemporariesBack) {
  StringVariable variable;
  Assign(variable, "kept");
  const size_t withVariable = BlocksInUse();

  PushStringConstant("first");
  PushStringVariable(variable);
  // The depth is 2 here: the Temporary "first" and the reference to `variable`.
  const size_t depth = StringStackDepth();
  PushStringConstant("third");
  PushStringConstant("fourth");
  PushEmptyString();
  ReleaseStringStackTo(depth);
  EXPECT_EQ(depth, StringStackDepth());
  // A target above the current depth changes nothing; releasing never adds entries.
  ReleaseStringStackTo(depth + 5);
  EXPECT_EQ(depth, StringStackDepth());
  // The extra block belongs to "first". The reference on top of it owns none.
  EXPECT_EQ(withVariable + 1, BlocksInUse());
  EXPECT_EQ("kept", TakeText());

  // Gives back "first" but not the variable's own block, since only Temporaries are released with
  // the stack.
  EmptyStringStack();
  EXPECT_EQ(0u, StringStackDepth());
  EXPECT_EQ(withVariable, BlocksInUse());
  EXPECT_EQ("kept", variable.bytes());
}

TEST_F(StringStack, TakenStringReleasesWhenItsHoldEnds) {
  const size_t start = BlocksInUse();
  {
    PushStringConstant("held");
    TakenString first = TakeString();
    EXPECT_EQ(start + 1, BlocksInUse());
    // Moving hands the hold over, so the block is released once, by `second`, and `first` reads
    // empty.
    TakenString second = std::move(first);
    EXPECT_EQ("", first.bytes());
    EXPECT_EQ("held", second.bytes());
    PushStringConstant("other");
    second = TakeString();  // the previous hold is given back
    EXPECT_EQ("other", second.bytes());
    EXPECT_EQ(start + 1, BlocksInUse());
  }
  EXPECT_EQ(start, BlocksInUse());

  // A consumer that raises while it holds a Temporary gives it back.
  PushStringConstant("file name");
  // The exception unwinds the block, and the destructor of `name` returns the bytes.
  EXPECT_RAISES(53, 0x1234, {
    TakenString name = TakeString();
    RaiseRuntimeError(53, 0x1234);
  });
  EXPECT_EQ(start, BlocksInUse());
}

// ============================================================================
// Exhausted memory
// ============================================================================

void* NoMemory(size_t) { return nullptr; }

class WithoutMemory : public StringStack {
 protected:
  void SetUp() override {
    StringStack::SetUp();
    // Pooled blocks have to go first; a request served from the pool would never reach the failing
    // source.
    ReleasePooledStringSpace();
    old_ = SetStringSpaceSource(&NoMemory);
  }
  // The fixture's reset puts the default source back.
  StringSpaceSource old_ = nullptr;
};

// The error depends on the operation: a pushed copy raises kStringSpaceFull, while
// CharCodesToString raises kOutOfMemory at a location of its own.
TEST_F(WithoutMemory, EveryRequestForBytesRaises) {
  const size_t start = BlocksInUse();
  EXPECT_RAISES(error_code::kStringSpaceFull, 0xC503, PushStringConstant("copy"));
  EXPECT_RAISES(error_code::kOutOfMemory, 0x9202, CharCodesToString({34}));
  EXPECT_EQ(0u, StringStackDepth());

  // Values without bytes need no memory.
  PushStringConstant("");
  PushEmptyString();
  ConcatStrings();
  EXPECT_EQ("", TakeText());
  EXPECT_EQ(start, BlocksInUse());
}

TEST_F(WithoutMemory, FailedResultLeavesOperandsAndTargetIntact) {
  // Memory is needed again to set up the values. The variables are new, so each one keeps its
  // Temporary's block and none is freed for the failing requests to reuse.
  SetStringSpaceSource(old_);
  StringVariable left, right, target;
  Assign(left, "a left value too long for a small block");
  Assign(right, "right");
  Assign(target, "t");
  SetStringSpaceSource(&NoMemory);
  const size_t before = BlocksInUse();

  PushStringVariable(left);
  PushStringVariable(right);
  // Each failing operation still takes its operands off the stack, which is why the depth is zero
  // after all three without any cleanup.
  EXPECT_RAISES(error_code::kStringSpaceFull, 0xC503, ConcatStrings());
  PushStringVariable(left);
  EXPECT_RAISES(error_code::kStringSpaceFull, 0xC503, LeftSubstring(2));
  PushStringVariable(left);
  EXPECT_RAISES(error_code::kStringSpaceFull, 0xC503, AssignString(target));
  EXPECT_EQ(0u, StringStackDepth());
  EXPECT_EQ(before, BlocksInUse());
  EXPECT_EQ("t", target.bytes());
  EXPECT_EQ("a left value too long for a small block", left.bytes());

  // A value that fits the target's block needs no memory.
  PushStringVariable(right);
  // The target's block was obtained for the single byte "t" but also holds the five bytes of
  // "right", so a block can be larger than the value it was made for.
  AssignString(target);
  EXPECT_EQ("right", target.bytes());
}

}  // namespace
}  // namespace dovrelt

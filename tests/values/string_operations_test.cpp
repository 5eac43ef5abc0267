// String operations: substring boundaries, concatenation, codes to string,
// comparison and assignment. Substrings and concatenation copy out of a
// variable but work in place in a Temporary, so their tables run on both kinds
// of operand, and every case checks that no block of the string space is left
// behind.
#include "values/string_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "values/error_codes.hpp"
#include "support/test_environment.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

using namespace std::literals;

enum class Operand { Variable, Temporary };

const char* Name(Operand operand) { return operand == Operand::Variable ? "variable" : "temporary"; }

// Pushes `text` as an operand of the given kind; a variable operand is `holder`.
void PushOperand(Operand operand, std::string_view text, StringVariable& holder) {
  // Both kinds start as a pushed copy. For a variable, the copy moves into `holder` and a
  // reference to `holder` takes its place, so `holder` must outlive the stack entry.
  PushStringConstant(text);
  if (operand == Operand::Variable) {
    AssignString(holder);
    PushStringVariable(holder);
  }
}

// The bytes are copied out before `taken` is destroyed; a view of a Temporary would dangle once
// its block had gone back to the string space.
std::string TakeText() {
  TakenString taken = TakeString();
  return std::string(taken.bytes());
}

// Variables own blocks too, so tests compare two readings of this count instead of expecting zero.
size_t BlocksInUse() { return CurrentStringSpaceCounts().blocksInUse; }

class StringOperations : public testing_support::FreshState {
 protected:
  // The depth is checked before the base fixture's teardown runs, so nothing done there can hide
  // an entry left on the stack.
  void TearDown() override {
    EXPECT_EQ(0u, StringStackDepth());
    FreshState::TearDown();
  }
};

// ============================================================================
// Substrings
// ============================================================================

enum class Cut { Left, Middle, Right };

// For Left and Right, `a` is the byte count and `b` is ignored. For Middle, `a` is the start,
// counted from 1, and `b` the count.
struct CutCase {
  Cut cut;
  int32_t a, b;  // n, or start and count
  std::string_view source;
  std::string_view expected;
};

// Works on the top stack entry and reads only `cut`, `a` and `b`; pushing `source` beforehand and
// checking `expected` afterwards are left to the caller.
void ApplyCut(const CutCase& c) {
  switch (c.cut) {
    case Cut::Left: LeftSubstring(c.a); break;
    case Cut::Middle: MiddleSubstring(c.a, c.b); break;
    case Cut::Right: RightSubstring(c.a); break;
  }
}

// Counts are clipped to what is left of the string: Middle 5,3 of "ABCDE" starts at the last byte
// and gives "E", and a start of 6 gives an empty string. With start 2 and count 2147483647, adding
// the two in 32 bits would overflow, yet the result must be the four bytes "BCDE".
TEST_F(StringOperations, SubstringsCountBytes) {
  // Cuts may split a character: Middle 2,2 yields the second byte of the first character and the
  // first byte of the second.
  const std::string_view nihon = "\x93\xfa\x96\x7b";  // two double-byte characters
  const CutCase cases[] = {
      {Cut::Middle, 5, 3, "ABCDE", "E"},
      {Cut::Middle, 6, 3, "ABCDE", ""},
      {Cut::Middle, 1, 5, "ABCDE", "ABCDE"},
      {Cut::Middle, 2, 0, "ABCDE", ""},
      {Cut::Middle, 2, 2147483647, "ABCDE", "BCDE"},
      {Cut::Middle, 2147483647, 1, "ABCDE", ""},
      {Cut::Middle, 1, 1, "", ""},
      {Cut::Middle, 2, 2, "a\0\xff" "b"sv, "\0\xff"sv},
      {Cut::Left, 2, 0, "ABCDE", "AB"},
      {Cut::Left, 9, 0, "ABCDE", "ABCDE"},
      {Cut::Left, 0, 0, "ABCDE", ""},
      {Cut::Right, 2, 0, "ABCDE", "DE"},
      {Cut::Right, 9, 0, "ABCDE", "ABCDE"},
      {Cut::Right, 0, 0, "ABCDE", ""},
      {Cut::Left, 1, 0, nihon, "\x93"},
      {Cut::Right, 1, 0, nihon, "\x7b"},
      {Cut::Middle, 2, 2, nihon, "\xfa\x96"},
  };
  for (Operand operand : {Operand::Variable, Operand::Temporary}) {
    for (const CutCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << Name(operand) << " [" << c.source << "] " << int(c.cut) << " "
                                        << c.a << "," << c.b);
      // Read outside the inner scope, so that `holder` has given its block back by the time the
      // count is compared again.
      const size_t before = BlocksInUse();
      {
        StringVariable holder;
        PushOperand(operand, c.source, holder);
        ApplyCut(c);
        // A fatal check, because TakeText needs an entry to take.
        ASSERT_EQ(1u, StringStackDepth());
        EXPECT_EQ(std::string(c.expected), TakeText());
        // Shortening in place is allowed for a Temporary only; done through a reference, it would
        // change the variable itself.
        if (operand == Operand::Variable) {
          EXPECT_EQ(c.source, holder.bytes());
        }
      }
      EXPECT_EQ(before, BlocksInUse());
    }
  }
  // The same cuts read in place, with no string on the stack.
  for (const CutCase& c : cases) {
    // MiddlePart and RightPart are the in-place forms tested here, so Left cases have nothing to
    // run.
    if (c.cut == Cut::Left) continue;
    SCOPED_TRACE(::testing::Message() << "in place [" << c.source << "] " << int(c.cut) << " " << c.a << "," << c.b);
    const std::string_view part = c.cut == Cut::Middle ? MiddlePart(c.source, c.a, c.b) : RightPart(c.source, c.a);
    EXPECT_EQ(c.expected, part);
    EXPECT_EQ(0u, StringStackDepth());
  }
}

// A raise must consume the operand it was working on and leave the entry beneath it alone. The
// location tells which operation raised.
TEST_F(StringOperations, BadSubstringArgumentsRaiseAndReleaseTheOperand) {
  struct Case {
    Cut cut;
    int32_t a, b;
    uint32_t location;
  };
  // INT32_MIN is the value where negating or subtracting 1 would overflow. The Middle row using it
  // also has count 0, which shows that a bad start raises even when no bytes are asked for.
  const Case cases[] = {
      {Cut::Left, -1, 0, 0x9901},        {Cut::Middle, 0, 1, 0x9A01},  {Cut::Middle, -1, 1, 0x9A01},
      {Cut::Middle, 1, -1, 0x9A01},      {Cut::Middle, INT32_MIN, 0, 0x9A01},
      {Cut::Right, -1, 0, 0x9B01},       {Cut::Right, INT32_MIN, 0, 0x9B01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.cut) << " " << c.a << "," << c.b);
    PushStringConstant("below");
    // Taken with "below" already pushed, so an equal count afterwards means that only the block of
    // "ABCDE" was returned.
    const size_t before = BlocksInUse();
    PushStringConstant("ABCDE");
    EXPECT_RAISES(error_code::kBadArgument, c.location, ApplyCut({c.cut, c.a, c.b, "", ""}));
    EXPECT_EQ(before, BlocksInUse());
    ASSERT_EQ(1u, StringStackDepth());
    EXPECT_EQ("below", TakeText());
    // The in-place forms must report the same code and location as the stack operations, although
    // they have no operand to release.
    if (c.cut == Cut::Middle) {
      EXPECT_RAISES(error_code::kBadArgument, c.location, MiddlePart("ABCDE", c.a, c.b));
    } else if (c.cut == Cut::Right) {
      EXPECT_RAISES(error_code::kBadArgument, c.location, RightPart("ABCDE", c.a));
    }
  }
}

// ============================================================================
// Concatenation
// ============================================================================

TEST_F(StringOperations, ConcatenationOnEveryPairOfOperandKinds) {
  // Some of the cases hold views into `twenty` and `forty`, so both strings have to live as long
  // as the table.
  const std::string twenty(20, 'a');
  const std::string forty(40, 'b');
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"ab", ""}, {"", "cd"}, {"ab", "cd"},
      {twenty, twenty},  // the result no longer fits either operand's block
      {"x", forty},      // fits the right operand's block
      {forty, "y"},      // fits the left operand's block
      {"\x82", "\xa0\x00"sv},
  };
  // Two kinds on each side and eight pairs of values make 32 combinations, since each side may be
  // either a reference to copy from or a block that can be reused.
  for (Operand leftKind : {Operand::Variable, Operand::Temporary}) {
    for (Operand rightKind : {Operand::Variable, Operand::Temporary}) {
      for (const auto& [left, right] : cases) {
        SCOPED_TRACE(::testing::Message() << Name(leftKind) << " [" << left << "] + " << Name(rightKind) << " ["
                                          << right << "]");
        const size_t before = BlocksInUse();
        {
          // Each side needs its own holder. With a shared one, assigning the right value would
          // also change what the left reference reads.
          StringVariable leftHolder, rightHolder;
          // The left operand is pushed first and therefore lies below the right one; ConcatStrings
          // relies on this order.
          PushOperand(leftKind, left, leftHolder);
          PushOperand(rightKind, right, rightHolder);
          ConcatStrings();
          ASSERT_EQ(1u, StringStackDepth());
          // Both sides are built with explicit lengths, so the zero byte in the last pair counts
          // as data and does not end the string.
          EXPECT_EQ(std::string(left) + std::string(right), TakeText());
        }
        EXPECT_EQ(before, BlocksInUse());
      }
    }
  }
}

// The sum, 2147483648, is one byte over the limit. Pushing one variable twice reaches it with a
// single 2^30-byte value, because references copy nothing.
TEST_F(StringOperations, ConcatenationBeyond2147483647BytesRaises15) {
  // 2^30 bytes referred to twice add up to 2^31. The copy is taken from
  // untouched anonymous memory, so only the variable's own bytes are written.
  constexpr size_t kHalf = size_t{1} << 30;
  void* zeros = testing_support::MapZeroPages(kHalf);
  ASSERT_NE(nullptr, zeros);
  StringVariable half;
  PushStringConstant(std::string_view(static_cast<const char*>(zeros), kHalf));
  AssignString(half);
  // The push made its own copy, so the pages can go before `half` is used.
  testing_support::UnmapZeroPages(zeros, kHalf);
  ASSERT_EQ(kHalf, half.length());

  const size_t before = BlocksInUse();
  PushStringConstant("below");
  PushStringVariable(half);
  PushStringVariable(half);
  // The raise takes both references off the stack, which leaves "below" on top.
  EXPECT_RAISES(error_code::kStringTooLong, 0xC401, ConcatStrings());
  ASSERT_EQ(1u, StringStackDepth());
  EXPECT_EQ("below", TakeText());
  EXPECT_EQ(before, BlocksInUse());
  // Dropping a reference must not release the variable's block.
  EXPECT_EQ(kHalf, half.length());
}

// ============================================================================
// Codes to string, comparison
// ============================================================================

TEST_F(StringOperations, CharCodesToString) {
  CharCodesToString({34});
  EXPECT_EQ("\"", TakeText());
  // Code 0 gives an ordinary byte, so the result is three bytes long.
  CharCodesToString({0, 255, 65});
  EXPECT_EQ("\0\xff" "A"s, TakeText());
  // An empty list still pushes one entry, an empty string; otherwise TakeText would have nothing
  // to take.
  CharCodesToString({});
  EXPECT_EQ("", TakeText());

  // A negative code counts as too large; nothing is pushed.
  EXPECT_RAISES(error_code::kBadArgument, 0x9201, CharCodesToString({256}));
  EXPECT_RAISES(error_code::kBadArgument, 0x9201, CharCodesToString({-1}));
  // A valid code ahead of the bad one must not leave a partial result on the stack.
  EXPECT_RAISES(error_code::kBadArgument, 0x9201, CharCodesToString({65, 256}));
  EXPECT_RAISES(error_code::kBadArgument, 0x9201, CharCodesToString({INT32_MIN}));
  EXPECT_EQ(0u, StringStackDepth());
}

TEST_F(StringOperations, CompareStrings) {
  struct Case {
    std::string_view left, right;
    int sign;
  };
  // The long rows share their first 16 bytes, so the order depends on the 17th byte or, in the
  // last row, on one side having no 17th byte.
  const Case cases[] = {
      {"-9999", "-9999", 0},
      {"-9999", "-9999 ", -1},  // a proper prefix is smaller
      {"-9999 ", "-9999", 1},
      {"", "", 0},
      {"", "\0"sv, -1},
      {"abc", "abd", -1},
      {"b", "abc", 1},          // the first difference decides before the length
      {"\x80", "\x7f", 1},      // bytes are unsigned
      {"a", "B", 1},            // no case folding
      {"\x88\x9f", "\x88\x9f", 0},
      {"0123456789abcdef\x80", "0123456789abcdef\x7f", 1},  // long values: the same order
      {"0123456789abcdefg", "0123456789abcdefg", 0},
      {"0123456789abcdef", "0123456789abcdefg", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.left << "] vs [" << c.right << "]");
    const size_t before = BlocksInUse();
    PushStringConstant(c.left);
    PushStringConstant(c.right);
    const int order = CompareStrings();
    // Only the sign of the result is relied on: an order of 5 becomes 1 - 0 = 1, and -3 becomes 0
    // - 1 = -1.
    EXPECT_EQ(c.sign, (order > 0) - (order < 0));
    // Comparing takes both operands off and pushes no result.
    EXPECT_EQ(0u, StringStackDepth());
    EXPECT_EQ(before, BlocksInUse());
  }
}

// ============================================================================
// Assignment
// ============================================================================

TEST_F(StringOperations, AssigningATemporaryTakesOverItsBytes) {
  StringVariable target;
  PushStringConstant("old value");
  AssignString(target);

  PushStringConstant("new value");
  // The Temporary is taken off just to learn its address, then pushed again with the same block.
  TakenString temporary = TakeString();
  const char* bytes = temporary.bytes().data();
  // Read before PassOnBlock gives up the hold; inside the call below, the order in which the
  // arguments are evaluated would be unspecified.
  const uint32_t length = temporary.length();
  PushTemporary(temporary.PassOnBlock(), length);
  const size_t before = BlocksInUse();
  AssignString(target);

  EXPECT_EQ("new value", target.bytes());
  // The same address shows that the block changed owner and no bytes were copied.
  EXPECT_EQ(bytes, target.bytes().data());
  EXPECT_EQ(StringKind::Variable, target.kind());
  EXPECT_EQ(before - 1, BlocksInUse());  // the old value's block went back
}

// A reference must be copied, since the source keeps its own block. The target's block is reused
// if the value fits and replaced if it does not.
TEST_F(StringOperations, AssigningAVariableCopiesIt) {
  StringVariable source, target;
  PushStringConstant("a value longer than the next one");
  AssignString(target);
  const char* targetBytes = target.bytes().data();
  PushStringConstant("short");
  AssignString(source);

  PushStringVariable(source);
  AssignString(target);
  EXPECT_EQ("short", target.bytes());
  EXPECT_EQ(targetBytes, target.bytes().data());  // the target's block is reused

  // Changing the source afterwards would show through in the target if the two shared bytes.
  PushStringConstant("changed");
  AssignString(source);
  EXPECT_EQ("short", target.bytes());

  PushStringConstant(std::string(100, 'z'));  // no longer fits the target's block
  AssignString(source);
  PushStringVariable(source);
  AssignString(target);
  EXPECT_EQ(std::string(100, 'z'), target.bytes());
  EXPECT_NE(source.bytes().data(), target.bytes().data());
}

TEST_F(StringOperations, SelfAssignmentKeepsTheValue) {
  // Assigning a variable that never had a value to itself leaves it empty but changes its kind
  // from Unassigned to Variable.
  StringVariable never;
  PushStringVariable(never);
  AssignString(never);
  EXPECT_EQ("", never.bytes());
  EXPECT_EQ(StringKind::Variable, never.kind());

  StringVariable value;
  PushStringConstant("\x93\xfa\x96\x7b value");
  AssignString(value);
  const char* bytes = value.bytes().data();
  const size_t before = BlocksInUse();
  // Operand and target are the same block here, so releasing the target before reading the operand
  // would lose the value. Address and block count must both stay the same.
  PushStringVariable(value);
  AssignString(value);
  EXPECT_EQ("\x93\xfa\x96\x7b value", value.bytes());
  EXPECT_EQ(bytes, value.bytes().data());
  EXPECT_EQ(before, BlocksInUse());
}

}  // namespace
}  // namespace dovrelt

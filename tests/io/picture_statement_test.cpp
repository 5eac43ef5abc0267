// The formatted-output statement against a recording target: how the picture
// is walked and restarted, what one item writes, line ends and widths, and
// the errors with their locations.
#include "io/picture_statement.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "support/expect_raise.hpp"
#include "values/error_codes.hpp"

// Counts the program's allocations, so that a test can show that steady
// formatted output takes none.
namespace {
// Bumped by the operator new below and read by the last test before and after its loop. The
// difference of the two readings counts, so allocations made earlier by the test framework do not
// matter.
std::atomic<long> g_allocations{0};
}
// malloc(0) may return null, which would look like exhausted memory here, so a request for 0 bytes
// asks for 1. The count goes up before the attempt, so a failed request is counted too.
void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC takes the free() of a replaced operator delete for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The sized form has to be replaced along with the plain one: the memory comes from malloc, so
// both must end in free, and the size is not needed.
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace dovrelt {
namespace {

// Records every write with the line state handed back; can be told to fail
// the way a real target does, at the location it is given. (The record is
// mutable: the interface is const, as the program's targets hold nothing.)
class RecordingTarget : public OutputTarget {
 public:
  bool console = false;
  // Tests set this before a statement to choose the starting column and width; each successful
  // write replaces it, so the next item continues from there.
  mutable LineState state;
  // One entry per call, not one joined text, so a test also sees how the output is divided among
  // the items.
  mutable std::vector<std::string> writes;
  // 0 means no failure; another value is the error code to raise.
  uint16_t readFailure = 0;
  uint16_t writeFailure = 0;

  bool IsConsole() const override { return console; }
  // ADD_FAILURE marks the test as failed but lets it run on.
  void LayOutAndWrite(const char*, size_t, ItemSeparator, uint32_t, uint32_t) const override {
    ADD_FAILURE() << "picture items use the line-state interface";
  }
  LineState ReadLineState(uint32_t location) const override {
    if (readFailure != 0) RaiseRuntimeError(readFailure, location);
    return state;
  }
  void WriteWithLineState(LineState after, const char* bytes, size_t count, uint32_t location) const override {
    // The failure is raised before the state and the record change, so a failed write leaves no
    // trace in either.
    if (writeFailure != 0) RaiseRuntimeError(writeFailure, location);
    EXPECT_EQ(state.width, after.width) << "the width belongs to the target";
    state = after;
    writes.emplace_back(bytes, count);
  }

  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
};

struct Item {
  Extended value;
  // The default lets a case write {1} for an item with no separator behind it.
  ItemSeparator separator = ItemSeparator::Adjacent;
};

// One statement: `BeginPicture`, the items as `Double` variables, `EndPicture`.
void Statement(RecordingTarget& target, const std::string& picture, const std::vector<Item>& items) {
  BeginPicture(target, picture);
  // An item that raises leaves this function without EndPicture, so the tests that expect errors
  // make the three calls themselves.
  for (const Item& item : items) {
    EmitPictureItem(NumericKind::Double, item.value, item.separator, PictureItemSite::DoubleVariable);
  }
  EndPicture();
}

constexpr ItemSeparator kEnd = ItemSeparator::EndOfStatement;
constexpr ItemSeparator kNext = ItemSeparator::NextZone;

TEST(PictureStatement, WalksAndRestartsThePicture) {
  struct Case {
    const char* name;
    const char* picture;
    std::vector<Item> items;
    std::vector<std::string> writes;
  };
  // Each item writes its field and the literal text up to the next field. In "(##) [##]" item 1
  // gives "( 1) [", item 2 gives " 2]", and item 3 restarts the picture; its line end comes after
  // the text that follows the field, "( 3) [" and then CR LF. With the TAB, "#" leaves column 1,
  // seven blanks reach column 8, and " 7" follows.
  const Case cases[] = {
      {"a one-field picture restarts, fields adjacent, no zones for commas",
       "####.#########",
       {{139.5, kNext}, {35.25, kEnd}},
       {" 139.500000000", "  35.250000000\r\n"}},
      {"the literal text in front is written again on every restart",
       "X=##;",
       {{1}, {2, kEnd}},
       {"X= 1;", "X= 2;\r\n"}},
      {"the position carries from item to item and the text after a field follows it",
       "(##) [##]",
       {{1}, {2}, {3, kEnd}},
       {"( 1) [", " 2]", "( 3) [\r\n"}},
      {"an escaped field character and a TAB are literal text",
       "_#\t##",
       {{7, kEnd}},
       {"#        7\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    Statement(target, c.picture, c.items);
    EXPECT_EQ(c.writes, target.writes);
  }
}

TEST(PictureStatement, ANewStatementStartsAtTheBeginning) {
  RecordingTarget target;
  // One item leaves the picture standing before its second field. Were that position kept, the
  // next statement would write " 2>" instead of "< 2|".
  Statement(target, "<##|##>", {{1}});
  Statement(target, "<##|##>", {{2}});
  EXPECT_EQ((std::vector<std::string>{"< 1|", "< 2|"}), target.writes);
}

// Statements take turns with more pictures than are kept parsed, among
// them pictures of the same length whose fields sit at the same positions
// but differ; each item must still be formatted by its own picture, also
// when the picture that followed a statement last time has since been
// replaced by another.
TEST(PictureStatement, PicturesTakingTurnsKeepTheirOwnFields) {
  // Six of these are four characters long, and "##.#" and "#.##" differ only in where the point
  // stands. 12.345 has two digits before the point, one too many for "#.##", hence the "%" in
  // front of the number.
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"##.#", "12.3"}, {"#.##", "% 12.345"}, {"+###", " +12"}, {"###-", " 12 "}, {"**##", "**12"},
      {"####.#########", "  12.345000000"}, {"X=##;", "X=12;"}, {"###.#", " 12.3"}, {"####", "  12"},
      {"#####.#", "   12.3"}, {"##", "12"},
  };
  RecordingTarget target;
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round) {
    // Round 1 takes every second picture, so picture 0 is followed by picture 2 instead of picture
    // 1; round 2 goes back to the full order. What followed a picture last time is therefore a
    // wrong forecast in both later rounds.
    for (size_t i = 0; i < pictures.size(); i += (round == 1 ? 2 : 1)) {
      Statement(target, pictures[i].first, {{12.345}});
      expected.push_back(pictures[i].second);
    }
  }
  const std::string longPicture = std::string(70, 'x') + "##";
  Statement(target, longPicture, {{7}});
  expected.push_back(std::string(70, 'x') + " 7");
  EXPECT_EQ(expected, target.writes);
}

TEST(PictureStatement, LineStateAndLineWidth) {
  struct Case {
    const char* name;
    bool console;
    LineState before;
    const char* picture;
    Item item;
    const char* written;
    uint16_t columnAfter;
  };
  // The state is {column, width}. From column 3 the TAB adds five blanks to reach 8, and the digit
  // makes it 9. At {8, 10} two digits fill the line and two go to the next. At {9, 10} a two-byte
  // character would end at 11, so it moves down whole and the digit ends at 3. The expected text
  // "1" is a literal of its own because \xA01 would be read as one hex escape.
  const Case cases[] = {
      {"the column comes from the target", false, {3, 0}, "\t#", {1}, "     1", 9},
      {"a file wraps field text at its width", false, {8, 10}, "####", {1234}, "12\r\n34", 2},
      {"a double-byte character is not split at the width", false, {9, 10}, "\x82\xA0#", {1},
       "\r\n\x82\xA0" "1", 3},
      {"the line end sets the column to 0", false, {0, 0}, "##", {12, kEnd}, "12\r\n", 0},
      {"the console does not wrap", true, {78, 80}, "####", {1234}, "1234", 82},
      {"a console line filled to column 80 gets no line end", true, {76, 80}, "####", {1, kEnd}, "   1", 0},
      {"a console line short of column 80 gets its line end", true, {75, 80}, "####", {1, kEnd}, "   1\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    target.console = c.console;
    target.state = c.before;
    Statement(target, c.picture, {c.item});
    // Fatal on purpose: writes[0] below must not be read when nothing was written.
    ASSERT_EQ(1u, target.writes.size());
    EXPECT_EQ(c.written, target.writes[0]);
    EXPECT_EQ(c.columnAfter, target.state.column);
  }
}

TEST(PictureStatement, NoNumericFieldToReach) {
  for (const char* picture : {"ABC", ""}) {
    SCOPED_TRACE(picture);
    RecordingTarget target;
    BeginPicture(target, picture);
    // BeginPicture takes a picture without a field; the error comes with the first item. The
    // literal text "ABC" is not written either.
    EXPECT_RAISES(error_code::kBadArgument, 0x5B02, EmitPictureItem(NumericKind::Int16, 1, kEnd, PictureItemSite::Int16Item));
    EndPicture();
    EXPECT_TRUE(target.writes.empty());
  }
}

TEST(PictureStatement, StringFieldForANumber) {
  RecordingTarget target;
  BeginPicture(target, "## !");
  EmitPictureItem(NumericKind::Double, 12, kNext, PictureItemSite::DoubleVariable);
  // The first item has already written the blank before "!", so this one has nothing of its own to
  // write when it meets the string field, and its line end is not written.
  EXPECT_RAISES(error_code::kStringTargetMismatch, 0x5F02, EmitPictureItem(NumericKind::Double, 34, kEnd, PictureItemSite::DoubleVariable));
  EndPicture();
  EXPECT_EQ((std::vector<std::string>{"12 "}), target.writes);
}

TEST(PictureStatement, EachSiteRaisesAtItsOwnLocations) {
  struct Case {
    PictureItemSite site;
    NumericKind kind;
    uint32_t base;
  };
  // The base belongs to the site; the tests below add 2 for a wrong field or a failed read of the
  // line state and 3 for a failed write, for example 0x6002 and 0x6003 for a double expression.
  // The last two rows check the site that PictureItemSiteFor picks for a kind.
  const Case cases[] = {
      {PictureItemSite::Int16Item, NumericKind::Int16, 0x5B00},
      {PictureItemSite::DoubleVariable, NumericKind::Double, 0x5F00},
      {PictureItemSite::DoubleExpression, NumericKind::Double, 0x6000},
      {PictureItemSiteFor(NumericKind::Single), NumericKind::Single, 0x5F00},
      {PictureItemSiteFor(NumericKind::Int32), NumericKind::Int32, 0x5F00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    RecordingTarget target;
    BeginPicture(target, "&");
    EXPECT_RAISES(error_code::kStringTargetMismatch, c.base + 2, EmitPictureItem(c.kind, 1, kEnd, c.site));
    target.readFailure = 61;
    // Begins again without an EndPicture: a statement broken off by an error must not hinder the
    // next one.
    BeginPicture(target, "#");
    EXPECT_RAISES(error_code::kBufferOverflow, c.base + 2, EmitPictureItem(c.kind, 1, kEnd, c.site));
    // Left set, the read would raise first, at base + 2, and the write would not be reached. The
    // item is given again without a new BeginPicture, so the statement must still be usable after
    // the failed one.
    target.readFailure = 0;
    target.writeFailure = 61;
    EXPECT_RAISES(error_code::kBufferOverflow, c.base + 3, EmitPictureItem(c.kind, 1, kEnd, c.site));
    EndPicture();
    EXPECT_TRUE(target.writes.empty());
  }
}

// A target that keeps the last write in a fixed buffer.
class FixedTarget : public OutputTarget {
 public:
  // An array inside the object instead of a vector of strings, so that recording a write adds
  // nothing to the allocation count.
  mutable char last[256] = {};
  mutable size_t length = 0;
  mutable LineState state{0, 0};

  bool IsConsole() const override { return false; }
  void LayOutAndWrite(const char*, size_t, ItemSeparator, uint32_t, uint32_t) const override {}
  LineState ReadLineState(uint32_t) const override { return state; }
  void WriteWithLineState(LineState after, const char* bytes, size_t count, uint32_t) const override {
    state = after;
    // Longer writes are cut to the 256 bytes of the buffer.
    length = count < sizeof last ? count : sizeof last;
    std::memcpy(last, bytes, length);
  }
};

TEST(PictureStatement, SteadyStatementsAllocateNothing) {
  FixedTarget target;
  // Built once outside the lambda, so its own allocation is not counted. The three fields take the
  // three items; "_|" is a literal bar.
  const std::string picture = "\t####.#########_|##.##########|#####.#";
  auto statement = [&](double x) {
    BeginPicture(target, picture);
    EmitPictureItem(NumericKind::Double, x, ItemSeparator::Adjacent, PictureItemSite::DoubleVariable);
    EmitPictureItem(NumericKind::Double, x / 10000, ItemSeparator::Adjacent, PictureItemSite::DoubleExpression);
    // -32768 needs six places before the point and "#####.#" has five, so this item also takes the
    // road of a number that does not fit.
    EmitPictureItem(NumericKind::Int16, -32768, ItemSeparator::EndOfStatement, PictureItemSite::Int16Item);
    EndPicture();
  };
  statement(139.5);  // the first statement sizes the buffers
  const long before = g_allocations.load();
  // The value changes every time, from 100 to about 223.3, so no statement repeats the one before.
  for (int i = 0; i < 1000; ++i) statement(100 + i * 0.123456789);
  // Taken before the string of the next check is built, which could allocate.
  EXPECT_EQ(0, g_allocations.load() - before);
  EXPECT_EQ("%-32768\r\n", std::string(target.last, target.length));
}

}  // namespace
}  // namespace dovrelt

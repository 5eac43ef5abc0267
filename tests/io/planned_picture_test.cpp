// Picture items on a file channel take the planned road (the picture parsed
// once, the item built in place); on any other target they take the general
// one. The same statements on both must give the same bytes and the same
// line state: pictures with literal text, escapes, double-byte characters,
// several fields, fields of every shape, unusable plans (TAB), items given
// as doubles, each in the default mode and buffered.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/output_buffering.hpp"
#include "io/output_target.hpp"
#include "io/picture_statement.hpp"
#include "io/print_items.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;

// A target that is not a file: the general road, written down (a test's
// target keeps what it is given, so its record is mutable).
class GeneralRoad : public OutputTarget {
 public:
  mutable std::string bytes;
  mutable LineState state;
  bool IsConsole() const override { return false; }
  void LayOutAndWrite(const char*, size_t, ItemSeparator, uint32_t, uint32_t) const override { ADD_FAILURE(); }
  LineState ReadLineState(uint32_t) const override { return state; }
  void WriteWithLineState(LineState after, const char* b, size_t count, uint32_t) const override {
    state = after;
    bytes.append(b, count);
  }
};

struct Statement {
  std::string picture;
  std::vector<std::pair<double, ItemSeparator>> items;
};

class PlannedPictureTest : public FreshState {
 protected:
  ScratchFolder scratch_;
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};

  // The statements on a new file and on the general road; the file's bytes
  // (without its end mark) must be the road's, and the columns must agree.
  // On the file, every other item comes as a double (EmitPictureDouble).
  void Compare(const std::vector<Statement>& statements, size_t bufferSize) {
    SetOutputBufferSize(bufferSize);
    OpenChannel("p.txt", OpenMode::NewOutput, ShareDefault, 1, std::nullopt);
    GeneralRoad road;
    size_t count = 0;
    for (const Statement& s : statements) {
      BeginPicture(SelectFileOutput(1), s.picture);
      for (const auto& [value, separator] : s.items) {
        if (++count % 2 == 0) {
          EmitPictureDouble(value, separator, PictureItemSite::DoubleVariable);
        } else {
          EmitPictureItem(NumericKind::Double, value, separator, PictureItemSite::DoubleVariable);
        }
      }
      EndPicture();
      BeginPicture(road, s.picture);
      for (const auto& [value, separator] : s.items) {
        EmitPictureItem(NumericKind::Double, value, separator, PictureItemSite::DoubleVariable);
      }
      EndPicture();
      ASSERT_EQ(road.state.column, BoundSlot(1)->state->outputColumn) << s.picture;
    }
    CloseChannels({1});
    EXPECT_EQ(road.bytes + "\x1a", ReadFileBytes(root_ + "/p.txt"));
    std::filesystem::remove(root_ + "/p.txt");
  }
};

const std::vector<std::string> kPictures = {
    "####.#########", "##.##########", "###.#", "####.#", "######.##", "#####.#", "####",
    "x=##.## y=###;", "_#_##.# end", "[###]", "\x82\xa0##.#\x82\xa0", "**###", "+###.#", "###-", "##,###.##",
    "##.##^^^^", "#.##^^^^^ ", "a\t##", "##\t|", "ab_##", "##_", "##.#", ".##", "#."};

TEST_F(PlannedPictureTest, SameBytesAsTheGeneralRoadInBothModes) {
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const ItemSeparator separators[] = {ItemSeparator::Adjacent, ItemSeparator::NextZone, ItemSeparator::EndOfStatement};
  std::vector<Statement> statements;
  for (int round = 0; round < 40; ++round) {
    for (const std::string& picture : kPictures) {
      Statement s{picture, {}};
      const int items = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < items; ++i) {
        const double value = unit(random) * std::pow(10.0, static_cast<int>(random() % 9) - 3);
        s.items.emplace_back(random() % 7 == 0 ? 0.0 : value, separators[random() % 3]);
      }
      statements.push_back(s);
    }
  }
  Compare(statements, 0);
  Compare(statements, 1 << 20);
  Compare(statements, 64);  // a buffer too small for a planned item: the item buffer, then the buffer's own rule
  Compare(statements, kMaxPlannedItemBytes + 24);  // room for some items and not for others
}

TEST_F(PlannedPictureTest, TheConversionsPointLinesAndAttributeRows) {
  const std::vector<Statement> statements = {
      {"####.#########", {{139.15, ItemSeparator::Adjacent}, {36.15, ItemSeparator::EndOfStatement}}},
      {"####.#########", {{-1234.5, ItemSeparator::Adjacent}, {12345.6, ItemSeparator::EndOfStatement}}},
      {"##.##########", {{0.0123456789012, ItemSeparator::Adjacent}}},
      {"###.#", {{359.96, ItemSeparator::Adjacent}}},
      {"####.#", {{-1.25, ItemSeparator::Adjacent}}},
      {"######.##", {{-0.004, ItemSeparator::EndOfStatement}}},
      {"#####.#", {{123.4, ItemSeparator::EndOfStatement}}},
  };
  Compare(statements, 0);
  Compare(statements, 4096);
}

}  // namespace
}  // namespace dovrelt

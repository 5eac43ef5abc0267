// Free-format items on a file take the direct road (built in the channel's
// buffer or the item buffer, laid out without the target's interface); the
// general layout, LayOutFileItem, must give the same bytes and columns:
// strings with TAB, CR, LF and form feeds anywhere (also past the first
// eight bytes), double-byte characters, the program's plain constants,
// numbers of every kind, each separator, in the default mode and buffered.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/output_buffering.hpp"
#include "io/output_layout.hpp"
#include "io/print_items.hpp"
#include "support/fresh_state.hpp"
#include "support/scoped_current_directory.hpp"
#include "support/scratch_folder.hpp"
#include "values/number_text.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScratchFolder;

class FileItemRoadTest : public FreshState {
 protected:
  ScratchFolder scratch_;
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
};

TEST_F(FileItemRoadTest, SameBytesAndColumnsAsTheGeneralLayout) {
  const char alphabet[] = "ab, \t\r\n\x0c\x82\xa0#.";
  const ItemSeparator separators[] = {ItemSeparator::Adjacent, ItemSeparator::NextZone, ItemSeparator::EndOfStatement};
  for (size_t buffer : {size_t{0}, size_t{1} << 16, size_t{40}}) {
    std::mt19937_64 random(buffer + 1);
    SetOutputBufferSize(buffer);
    OpenChannel("items.txt", OpenMode::NewOutput, ShareDefault, 1, std::nullopt);
    FileState general;  // the general layout's own column
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      const ItemSeparator separator = separators[random() % 3];
      std::string item;
      if (random() % 3 == 0) {
        const NumericKind kind = static_cast<NumericKind>(random() % 4);
        const double value = (static_cast<double>(random() % 200001) - 100000) / (random() % 2 ? 1 : 7);
        SelectFileOutput(1);
        EmitNumberItem(kind, value, separator);
        char text[kMaxNumberText + 1];
        size_t n = NumberToText(kind == NumericKind::Double ? static_cast<double>(value) : value, kind, text);
        text[n++] = ' ';
        item.assign(text, n);
      } else if (random() % 4 == 0) {
        // The program's constants take their own road when the buffer has room.
        static constexpr PlainItemText kPlain[] = {",", "  5", "Region  1", "    Brush (1,0,16777215)", "\x82\xa0#"};
        const PlainItemText text = kPlain[random() % std::size(kPlain)];
        item = text.view();
        SelectFileOutput(1);
        EmitPlainStringItem(text, separator);
      } else {
        const size_t length = random() % 41;
        for (size_t k = 0; k < length; ++k) item += alphabet[random() % (sizeof alphabet - 1)];
        if (random() % 50 == 0) item = "\x0c";
        SelectFileOutput(1);
        EmitStringItem(item, separator);
      }
      char out[64 + kMaxSeparatorBytes];
      expected.append(out, LayOutFileItem(general, item.data(), item.size(), separator, out));
      ASSERT_EQ(general.outputColumn, BoundSlot(1)->state->outputColumn) << i;
    }
    CloseChannels({1});
    EXPECT_EQ(expected + "\x1a", ReadFileBytes(root_ + "/items.txt")) << "buffer " << buffer;
    std::filesystem::remove(root_ + "/items.txt");
  }
}

// A stored integer's item written from the integer: the same bytes as the
// number item of the same value, at the ends of both ranges and between.
TEST_F(FileItemRoadTest, IntegerItemsAreTheNumberItemsOfTheirValue) {
  std::vector<int32_t> values = {0, 1, -1, 9, 10, -10, 99, 100, 32767, -32768, 2147483647, -2147483647 - 1};
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) values.push_back(static_cast<int32_t>(random()) >> (random() % 31));
  for (size_t buffer : {size_t{0}, size_t{1} << 16}) {
    SetOutputBufferSize(buffer);
    OpenChannel("general.txt", OpenMode::NewOutput, ShareDefault, 1, std::nullopt);
    OpenChannel("integer.txt", OpenMode::NewOutput, ShareDefault, 2, std::nullopt);
    for (size_t i = 0; i < values.size(); ++i) {
      const NumericKind kind = i % 2 ? NumericKind::Int16 : NumericKind::Int32;
      const ItemSeparator separator = i % 3 ? ItemSeparator::NextZone : ItemSeparator::EndOfStatement;
      SelectFileOutput(1);
      EmitNumberItem(kind, values[i], separator);
      SelectFileOutput(2);
      EmitIntegerItem(kind, values[i], separator);
      ASSERT_EQ(BoundSlot(1)->state->outputColumn, BoundSlot(2)->state->outputColumn) << values[i];
    }
    CloseChannels({1, 2});
    EXPECT_EQ(ReadFileBytes(root_ + "/general.txt"), ReadFileBytes(root_ + "/integer.txt")) << "buffer " << buffer;
    std::filesystem::remove(root_ + "/general.txt");
    std::filesystem::remove(root_ + "/integer.txt");
  }
}

}  // namespace
}  // namespace dovrelt

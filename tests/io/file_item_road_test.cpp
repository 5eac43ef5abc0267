// Free-format items on a file take the direct road (built in the channel's
// buffer or the item buffer, laid out without the target's interface); the
// general layout, LayOutFileItem, must give the same bytes and columns:
// strings with TAB, CR, LF and form feeds anywhere (also past the first
// eight bytes), double-byte characters, numbers of every kind, each
// separator, in the default mode and buffered.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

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

}  // namespace
}  // namespace dovrelt

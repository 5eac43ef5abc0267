// The lines the cell list keeps: only the scan's shape, byte by byte.
#include "app/kept_cell_list.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/conversion_state.hpp"
#include "support/fresh_state.hpp"

namespace dovrelt {
namespace {

constexpr char kLine[] = " 139.250000000,  35.500000000,  100.0\r\n";

// One byte of a line the scan writes, changed: a digit's place takes a byte
// just outside the digits (the word-wide test must see it in every position
// of the word), a blank's place a minus or a digit.
class KeptCellListTest : public testing_support::FreshState {};

TEST_F(KeptCellListTest, KeepsOnlyLinesOfTheScansShape) {
  struct Case {
    size_t at;
    char byte;
    bool kept;
  };
  const Case cases[] = {
      {0, '-', true},   {0, '1', true},  {2, '-', false}, {5, ':', false}, {9, '/', false},
      {12, ':', false}, {13, '/', false}, {20, '/', false}, {27, ':', false}, {28, ':', false},
      {31, '-', true},  {36, ':', false}, {4, ',', false}, {14, '.', false}, {37, '\n', false},
      {16, 'x', false}, {31, '0', true}, {29, ';', false}, {38, '\r', false}, {14, ';', false},
  };
  KeptCellList list;
  {
    list.Start();
    list.Add(std::string(kLine));
    EXPECT_TRUE(list.keeping());
    double x = 0, y = 0, h = 0;
    EXPECT_TRUE(list.ReadFields(kLine, x, y, h));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string line = kLine;
    line[c.at] = c.byte;
    double x = 0, y = 0, h = 0;
    list.Start();
    list.Add(line);
    EXPECT_EQ(c.kept, list.keeping());
    EXPECT_EQ(c.kept, list.ReadFields(line, x, y, h));
    // After the line as the scan writes it, whose fields the changed line
    // may share.
    list.Start();
    EXPECT_TRUE(list.AddAndReadFields(kLine, x, y, h));
    EXPECT_EQ(c.kept, list.AddAndReadFields(line, x, y, h));
    EXPECT_EQ(c.kept, list.keeping());
    EXPECT_EQ(c.kept ? 2u : 0u, list.count());
  }
}

// Lines of the most room a line can take (longitude, latitude and elevation
// all jump: eight bytes) mixed with lines that follow the one before (one
// byte), so that the chunks' ends fall anywhere in a line's bytes. Up to the
// last of the 12 chunks of 1 MiB every line is kept and comes back in order
// across the chunks' ends; at the full memory the keeping stops, and the
// assembly then reads the file.
TEST_F(KeptCellListTest, TheLinesFillTheirChunksUpToTheCap) {
  struct Values {
    double x, y, h;
  };
  // The line after (a, b, c): longitude a / 1000, latitude b / 1000 and
  // elevation c / 2 from there; the first 100 lines meet every longitude in
  // order, so that the longitude after a is a + 1.
  struct Stream {
    std::mt19937 random{12};
    int a = -1, b = 0, c = 0;
    size_t lines = 0;
    std::string Next() {
      if (lines++ < 100 || (random() % 4 == 0 && a < 99)) {
        ++a;  // follows: the next longitude, the same latitude, a small change
        c = (c + 1) % 100;
      } else {
        a = static_cast<int>(random() % 100);
        b = (b + 1 + static_cast<int>(random() % 98)) % 100;
        c = (c + 50) % 100;
      }
      char line[KeptCellList::kLineBytes + 1];
      std::snprintf(line, sizeof line, "%14.9f,%14.9f,%7.1f\r\n", 139.0 + a / 1000.0, 35.0 + b / 1000.0,
                    100.0 + c / 2.0);
      return std::string(line, KeptCellList::kLineBytes);
    }
  };
  std::vector<Values> kept;
  KeptCellList list;
  list.Start();
  Stream stream;
  // The fields of a line are still read from the texts met before once the
  // keeping has stopped; only the keeping ends.
  while (list.keeping()) {
    Values v{};
    ASSERT_TRUE(list.AddAndReadFields(stream.Next(), v.x, v.y, v.h));
    kept.push_back(v);
    ASSERT_LT(kept.size(), size_t{13} << 20) << "the memory for the lines has no end";
  }
  // The lines before the one that found the memory full were kept: eight
  // bytes at most a line, and a chunk starts again before a line could run
  // over its end, so at least (2^20 - 8) / 8 lines a chunk. The stop gives
  // the lines' memory back.
  EXPECT_GE(kept.size() - 1, 12 * (((size_t{1} << 20) - 8) / 8));
  EXPECT_EQ(0u, list.count());
  DataExtent extent;
  extent.lonmin = 139.0;
  extent.latmin = 35.0;
  EXPECT_FALSE(list.Prepare(extent, 0.001, 0.001, kGridCountAddend)) << "a list that stopped is read from the file";

  // The same lines but for the last chunk's, taken back in order.
  const size_t fewer = kept.size() - (size_t{1} << 20) / 4;
  list.Start();
  Stream again;
  for (size_t i = 0; i < fewer; ++i) {
    Values v{};
    ASSERT_TRUE(list.AddAndReadFields(again.Next(), v.x, v.y, v.h)) << i;
  }
  ASSERT_TRUE(list.keeping());
  ASSERT_TRUE(list.Prepare(extent, 0.001, 0.001, kGridCountAddend));
  KeptCellList::Cell cell;
  for (size_t i = 0; i < fewer; ++i) {
    ASSERT_TRUE(list.Next(cell)) << i;
    ASSERT_EQ(kept[i].x, cell.x) << i;
    ASSERT_EQ(kept[i].y, cell.y) << i;
    ASSERT_EQ(kept[i].h, cell.h) << i;
  }
  EXPECT_FALSE(list.Next(cell));
}

}  // namespace
}  // namespace dovrelt

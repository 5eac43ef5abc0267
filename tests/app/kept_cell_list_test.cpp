// The lines the cell list keeps: only the scan's shape, byte by byte.
#include "app/kept_cell_list.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace dovrelt

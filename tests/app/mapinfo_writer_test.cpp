// The MapInfo writers through a real file channel: every byte of the header,
// of a cell polygon and of an attribute row, and the end-of-file mark after
// the last line.
#include "app/mapinfo_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/conversion_state.hpp"
#include "io/channel_table.hpp"
#include "support/scratch_folder.hpp"
#include "support/fresh_state.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

// The writers write on the channel they are given: not one the run uses.
constexpr uint16_t kMapInfoChannel = 9;

const std::string kHeader =
    "Version 300\r\n"
    "Charset \"WindowsJapanese\"\r\n"
    "Delimiter \",\"\r\n"
    "CoordSys Earth Projection 1, 0\r\n"
    "Columns 6\r\n"
    "  h Integer\r\n"
    "  e_l Decimal(12, 10)\r\n"
    "  e_m Decimal(12, 10)\r\n"
    "  kei Decimal(6, 1)\r\n"
    "  hou Decimal(7, 1)\r\n"
    "  lap Decimal(9, 2)\r\n"
    "Data\r\n"
    "\r\n";

class MapInfoWriterTest : public FreshState {
 protected:
  MapInfoWriterTest() { OpenChannel(path_, OpenMode::NewOutput, ShareDefault, kMapInfoChannel, std::nullopt); }

  // Closes the channel and returns the file.
  std::string Written() {
    CloseChannels({kMapInfoChannel});
    return ReadFileBytes(path_);
  }

  ScratchFolder scratch_;
  std::string path_ = scratch_ / "out.MIF";
};

TEST_F(MapInfoWriterTest, OneCellFileIsHeaderThenNineLinePolygonThenMark) {
  WriteMifHeader(kMapInfoChannel);
  WriteRegion(kMapInfoChannel, 139.5, 35.25);
  // The east and south corners are sums and differences stored as doubles
  // (139.50062500004424, 35.249583333323244) before they are formatted.
  EXPECT_EQ(kHeader +
                "Region  1\r\n"
                "  5\r\n"
                " 139.500000000  35.250000000\r\n"
                " 139.500625000  35.250000000\r\n"
                " 139.500625000  35.249583333\r\n"
                " 139.500000000  35.249583333\r\n"
                " 139.500000000  35.250000000\r\n"
                "    Pen (1,2,0) \r\n"
                "    Brush (1,0,16777215)\r\n"
                "\x1a",
            Written());
}

struct MidRowCase {
  CellValues values;
  std::string row;
};

TEST_F(MapInfoWriterTest, AttributeRowsKeepTheirFieldWidths) {
  const MidRowCase cases[] = {
      // The worked cell: e_l rounded up at its tenth decimal, the signs in the
      // first integer position, one fill blank before hou, five before lap.
      {{100.0f, -0.008818452357561004, -0.021633923939869404, 1.3383112531297396, 202.17686507360582, 0},
       " 100 ,-0.0088184524,-0.0216339239,  1.3, 202.2,     0.00\r\n"},
      // The elevation is a single: as a double 123.4f would print with
      // fifteen digits.
      {{123.4f, 0, 0, 0, 0, 0}, " 123.4 , 0.0000000000, 0.0000000000,  0.0,   0.0,     0.00\r\n"},
      // Negative values take their sign into the field; an aspect just below
      // 360 rounds up within its width.
      {{-3.5f, 0.5, -1, 85.3, 359.96, -1234.567},
       "-3.5 , 0.5000000000,-1.0000000000, 85.3, 360.0, -1234.57\r\n"},
  };
  std::string expected;
  for (const MidRowCase& c : cases) {
    WriteMidRow(kMapInfoChannel, c.values);
    expected += c.row;
  }
  EXPECT_EQ(expected + "\x1a", Written());
}

TEST(WorkedCell, GridNeighboursGiveTheRowOfTheWorkedExample) {
  ElevationGrid grid;
  CreateElevationGrid(grid);
  FillWithGridMissing(grid, 3, 3);
  GridElement(grid, 2, 2) = 100.0f;  // C
  GridElement(grid, 3, 2) = 101.0f;  // N
  GridElement(grid, 1, 2) = 99.0f;   // S
  GridElement(grid, 2, 3) = 100.5f;  // E
  GridElement(grid, 2, 1) = 99.5f;   // W
  const CellSpacing spacing = ComputeCellSpacing(35.5, 35.5);
  const CellValues values = ComputeCellValues(grid, 3, 3, spacing, 2, 2);

  ScratchFolder scratch;
  const std::string path = scratch / "worked.mid";
  OpenChannel(path, OpenMode::NewOutput, ShareDefault, kMapInfoChannel, std::nullopt);
  WriteMidRow(kMapInfoChannel, values);
  CloseChannels({kMapInfoChannel});
  EXPECT_EQ(" 100 ,-0.0088184524,-0.0216339239,  1.3, 202.2,     0.00\r\n\x1a", ReadFileBytes(path));
}

}  // namespace
}  // namespace dovrelt

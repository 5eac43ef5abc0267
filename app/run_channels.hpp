// The run's channel plan: which file number holds which file, by role, with
// the source lines that open, use and close it. Three file numbers are used
// twice over, never at once: channel 1 holds each sheet file during the
// sheet scan, then the cell list while it is read, then the cell index;
// channel 2 holds the ".MIF", then the cell index while it is written, then
// the ".mid". Every statement names its channel through this table.
#pragma once

#include <cstdint>

namespace dovrelt::run_channel {

// "zumei.csv" on the data CD: opened 64, read 65-67, closed 125.
inline constexpr uint16_t kSheetIndex = 4;
// One mesh sheet (".mem") at a time: opened 93, read 96-103, closed 122.
inline constexpr uint16_t kSheetFile = 1;
// The ".MIF": opened 45, header 48-61, polygons 100-108, closed 125.
inline constexpr uint16_t kMif = 2;
// The cell list (".txt") being written: opened 46, lines 109-113, closed 125.
inline constexpr uint16_t kCellListOut = 3;
// The cell list read back: for the extent 133-142, for the assembly 177-192.
inline constexpr uint16_t kCellListIn = 1;
// The cell index (".tmp") being written: opened 178, lines 186-188, closed 192.
inline constexpr uint16_t kCellIndexOut = 2;
// The cell index read back: opened 199, read 209-210, closed 282.
inline constexpr uint16_t kCellIndexIn = 1;
// The ".mid": opened 208, rows 268-278, closed 282.
inline constexpr uint16_t kMid = 2;

}  // namespace dovrelt::run_channel

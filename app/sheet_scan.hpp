// The sheet scan: the first pass of the run. Every record of the sheet index
// whose mesh sheet overlaps the window has its mesh file read; every cell of
// the window with an elevation gets its polygon in the ".MIF", its cell
// list line, and is counted.
// Source lines 64-125. The sheet index and each sheet file while it is read
// are opened and closed here (app/run_channels.hpp), and at the end the
// index, the cell list and the ".MIF" are closed in that order.
#pragma once

#include <cstdint>

#include "app/conversion_state.hpp"

namespace dovrelt {

// The latitude span of one sheet, 1/12 in single precision, widened.
inline constexpr double kSheetLatSpan = static_cast<double>(1.0f / 12.0f);
static_assert(kSheetLatSpan == 0.0833333358168602);

// `sheet.lat0` .. `sheet.east` from `sheet.code` (source lines 72-79).
void ComputeMapSheet(MapSheet& sheet);

void ScanSheets(ConversionState& run);

}  // namespace dovrelt

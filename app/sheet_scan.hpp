// The sheet scan: the first pass of the run. Every record of the sheet index
// whose mesh sheet overlaps the window has its mesh file read; every cell of
// the window with an elevation gets its polygon on channel 2 (".MIF"), its
// cell list line on channel 3, and is counted.
// Source lines 64-125. Channel 4 holds the index and channel 1 each sheet
// file while it is read; both are opened and closed here, and at the end
// channels 4, 3 and 2 are closed in that order.
#pragma once

#include <cstdint>

#include "app/conversion_state.hpp"

namespace dovrelt {

inline constexpr uint16_t kSheetIndexChannel = 4;
inline constexpr uint16_t kSheetFileChannel = 1;

// The latitude span of one sheet, 1/12 in single precision, widened.
inline constexpr double kSheetLatSpan = static_cast<double>(1.0f / 12.0f);
static_assert(kSheetLatSpan == 0.0833333358168602);

// `sheet.lat0` .. `sheet.east` from `sheet.code` (source lines 72-79).
void ComputeMapSheet(MapSheet& sheet);

void ScanSheets(ConversionState& run);

}  // namespace dovrelt

// The MapInfo interchange pair: the ".MIF" header and one square polygon per
// cell while the sheet scan runs, and one ".mid" attribute row per cell
// during the calculation (the run's channels: app/run_channels.hpp).
// Every byte is fixed: the writers are the run's output statements at their
// source lines (the header 48-61, the polygon 100-108, the row 268-278), each
// item handed to the file channel as it is produced. The channel each writer
// is given must be open for output; a failing write raises what the channel
// raises.
#pragma once

#include <cstdint>

#include "app/terrain_derivatives.hpp"

namespace dovrelt {

// The 13 header lines, the last one empty.
void WriteMifHeader(uint16_t channel);

// The 9 lines of the polygon of the cell whose west edge is x and north edge
// y (decimal degrees): the ring from the north-west corner east, south, west
// and back north, closed on its first point.
void WriteRegion(uint16_t channel, double x, double y);

// The attribute row of one cell: h in free format, the other five values in
// fixed-width pictures, separated by commas.
void WriteMidRow(uint16_t channel, const CellValues& values);

}  // namespace dovrelt

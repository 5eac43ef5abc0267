// The MapInfo interchange pair: the ".MIF" header and one square polygon per
// cell on channel 2 while the sheet scan runs, and one ".mid" attribute row
// per cell on channel 2 during the calculation.
// Every byte is fixed: the writers are the run's output statements at their
// source lines (the header 48-61, the polygon 100-108, the row 268-278), each
// item handed to the file channel as it is produced. Channel 2 must be open
// for output; a failing write raises what the channel raises.
#pragma once

#include "app/terrain_derivatives.hpp"

namespace dovrelt {

inline constexpr uint16_t kMapInfoChannel = 2;

// The 13 header lines, the last one empty.
void WriteMifHeader();

// The 9 lines of the polygon of the cell whose west edge is x and north edge
// y (decimal degrees): the ring from the north-west corner east, south, west
// and back north, closed on its first point.
void WriteRegion(double x, double y);

// The attribute row of one cell: h in free format, the other five values in
// fixed-width pictures, separated by commas.
void WriteMidRow(const CellValues& values);

}  // namespace dovrelt

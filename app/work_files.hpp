// The two work files between the passes and the grid they fill.
// The cell list (base name + ".txt") gets one fixed-width line per cell from
// the sheet scan and is read twice: once for the extent of the data, once to
// place every cell in the `ElevationGrid`, which also writes the cell index
// (base name + ".tmp"): the row and column each cell went to, in cell list
// order. The grid size follows from the extent.
//
// Each operation is the run's statements at their source lines: the cell
// list line 109-113, the extent 133-142, the grid size 157-158, the
// assembly 171-192.
#pragma once

#include <cstdint>

#include "app/conversion_state.hpp"

namespace dovrelt {

// One cell list line on `channel`: x and y in "####.#########", h in
// "#####.#", joined by commas: 37 characters and CR LF.
void WriteCellListLine(uint16_t channel, double x, double y, double h);

// Reads the whole cell list (`run_channel::kCellListIn`) into `run.extent`. Starts from
// 1000 / -1000, so an empty list leaves the extent inverted.
void ScanDataExtent(ConversionState& run);

// `run.nrows` and `run.ncols` from the extent; a count outside 16 bits (an
// empty cell list) raises the overflow of the integer store at 157 or 158.
void ComputeGridSize(ConversionState& run);

// Fills rows 0..nrows by columns 0..ncols of the grid with `GridMissing`,
// then reads the cell list again, places every cell (later cells over
// earlier ones) and writes its cell index line (`run_channel::kCellIndexOut`).
void AssembleGrid(ConversionState& run);

}  // namespace dovrelt

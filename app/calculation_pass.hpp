// The calculation: the last pass of the run. Reads the cell index
// (`run_channel::kCellIndexIn`) line by line, computes the values of each
// cell from the grid and writes its ".mid" row (`run_channel::kMid`), showing every new grid row number
// on the console as it starts. Source lines 209-281; the channels are opened
// and closed by the run.
#pragma once

#include "app/conversion_state.hpp"

namespace dovrelt {

void RunCalculationPass(ConversionState& run);

}  // namespace dovrelt

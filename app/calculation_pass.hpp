// The calculation: the last pass of the run. Reads the cell index on
// channel 1 line by line, computes the values of each cell from the grid
// and writes its ".mid" row on channel 2, showing every new grid row number
// on the console as it starts. Source lines 209-281; the channels are opened
// and closed by the run.
#pragma once

#include "app/conversion_state.hpp"

namespace dovrelt {

void RunCalculationPass(ConversionState& run);

}  // namespace dovrelt

// The line state an output target keeps for item layout.
#pragma once

#include <cstdint>

namespace dovrelt {

// The column where the next byte lands and the line width (0 = no width).
struct LineState {
  uint16_t column = 0;
  uint16_t width = 0;
};

}  // namespace dovrelt

// What follows an output item.
#pragma once

#include <cstdint>

namespace dovrelt {

enum class ItemSeparator : uint8_t {
  EndOfStatement = 0,  // the last item: a line end follows
  NextZone = 1,        // a comma: on to the next print zone of 14 columns
  Adjacent = 2,        // a semicolon: nothing between the items
};

}  // namespace dovrelt

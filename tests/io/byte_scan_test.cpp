// FindFirstOf looks at sixteen bytes at a time and at the rest one by one:
// every position of the first stop byte, in lines whose length and start
// fall anywhere around the blocks, must give what a plain walk gives. The
// ordinary bytes include the neighbours of the stops and bytes above 0x7F.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "io/byte_scan.hpp"

namespace dovrelt {
namespace {

size_t PlainWalk(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0' || c == '\r' || c == ',' || c == ':') return i;
  }
  return text.size();
}

TEST(ByteScan, TheFirstStopAtEveryPlaceOfEveryLine) {
  const std::string ordinary = std::string("+-9;0 \x01\x0c\x0e\x1a\x80\xff\x82\xa0", 14);
  const std::string stops = std::string(",:\r\0", 4);
  std::mt19937 random(16);
  for (size_t length = 0; length <= 50; ++length) {
    for (size_t from = 0; from <= length && from <= 18; ++from) {
      for (int round = 0; round < 20; ++round) {
        std::string text(length, ' ');
        for (char& c : text) c = ordinary[random() % ordinary.size()];
        // No stop, one stop, or two (the first one counts).
        const int count = round % 3;
        for (int k = 0; k < count && length > 0; ++k) text[random() % length] = stops[random() % stops.size()];
        const size_t found = FindFirstOf<0x00, 0x0D, ',', ':'>(text.data(), from, text.size());
        ASSERT_EQ(PlainWalk(text, from), found) << "length " << length << " from " << from << " round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace dovrelt

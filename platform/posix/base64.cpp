// Base64: three bytes to four digits, the last group padded with "=".
#include "platform/posix/base64.hpp"

#include <cstdint>

namespace dovrelt {
namespace {

// Encodes full groups of three bytes in a loop, then the one or two left over, appending to
// whatever the string already holds.
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Without the cast a negative char would sign-extend over the neighbouring bytes' bits.
unsigned Byte(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

}  // namespace

void AppendBase64(std::string_view bytes, std::string& out) {
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (Byte(bytes, i) << 16) | (Byte(bytes, i + 1) << 8) | Byte(bytes, i + 2);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left gives two digits and "==": "M" (0x4D) becomes "TQ==".
  if (i < bytes.size()) {
    unsigned v = Byte(bytes, i) << 16;
    if (i + 1 < bytes.size()) v |= Byte(bytes, i + 1) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace dovrelt

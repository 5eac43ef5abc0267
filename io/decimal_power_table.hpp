// Decimal scaling constants of the text-to-number conversion.
// Eighteen x87 extended values, 10^256 down to 10^1 and 10^-256 down to 10^-1,
// that the decimal scanner multiplies by, one per set bit of the decimal
// exponent. They are not all the nearest extended values: several are moved
// by a few units in the last significand bit. The moved values fix the last
// bits of every scaled result, and the numbers the program writes depend on
// those bits, so they belong to the conversion; they are not a tuning knob.
//
// The bit patterns were derived with exact rational arithmetic by
// tools/derive_power_table.py (nearest extended value, ties to even, then the
// offset below added to the 64-bit significand); none crosses a binade.
//
//   power   offset   power    offset
//   10^256    -2     10^-256   +144
//   10^128    -1     10^-128    +83
//   10^64      0     10^-64     +32
//   10^32      0     10^-32     +20
//   10^16      0     10^-16     +11
//   10^8       0     10^-8       +4
//   10^4       0     10^-4       +2
//   10^2       0     10^-2       +1
//   10^1       0     10^-1        0
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "values/extended.hpp"

namespace dovrelt {

// An extended value as stored: sign and biased exponent, 64-bit significand
// with its explicit top bit.
struct ExtendedBits {
  uint16_t signExponent;
  uint64_t significand;
};

constexpr Extended ExtendedFromBits(ExtendedBits bits) {
  struct Layout {
    uint64_t significand;
    uint16_t signExponent;
    uint16_t padding[3];
  };
  static_assert(sizeof(Layout) == sizeof(Extended));
  return std::bit_cast<Extended>(Layout{bits.significand, bits.signExponent, {0, 0, 0}});
}

inline constexpr size_t kPowerTableSize = 9;

// Entry i is 10^(256 >> i): 10^256, 10^128, ..., 10^1.
inline constexpr ExtendedBits kPowersOfTenUpBits[kPowerTableSize] = {
    {0x4351, 0xAA7EEBFB9DF9DE8C},  // 10^256
    {0x41A8, 0x93BA47C980E98CDF},  // 10^128
    {0x40D3, 0xC2781F49FFCFA6D5},  // 10^64
    {0x4069, 0x9DC5ADA82B70B59E},  // 10^32
    {0x4034, 0x8E1BC9BF04000000},  // 10^16
    {0x4019, 0xBEBC200000000000},  // 10^8
    {0x400C, 0x9C40000000000000},  // 10^4
    {0x4005, 0xC800000000000000},  // 10^2
    {0x4002, 0xA000000000000000},  // 10^1
};

// Entry i is 10^-(256 >> i): 10^-256, 10^-128, ..., 10^-1.
inline constexpr ExtendedBits kPowersOfTenDownBits[kPowerTableSize] = {
    {0x3CAC, 0xC0314325637A19CA},  // 10^-256
    {0x3E55, 0xDDD0467C64BCE4F4},  // 10^-128
    {0x3F2A, 0xA87FEA27A539E9C5},  // 10^-64
    {0x3F94, 0xCFB11EAD453994CE},  // 10^-32
    {0x3FC9, 0xE69594BEC44DE166},  // 10^-16
    {0x3FE4, 0xABCC77118461CF01},  // 10^-8
    {0x3FF1, 0xD1B71758E219652E},  // 10^-4
    {0x3FF8, 0xA3D70A3D70A3D70B},  // 10^-2
    {0x3FFB, 0xCCCCCCCCCCCCCCCD},  // 10^-1
};

namespace power_table_detail {
constexpr std::array<Extended, kPowerTableSize> ToExtended(const ExtendedBits (&bits)[kPowerTableSize]) {
  std::array<Extended, kPowerTableSize> values{};
  for (size_t i = 0; i < kPowerTableSize; ++i) values[i] = ExtendedFromBits(bits[i]);
  return values;
}
}  // namespace power_table_detail

inline constexpr std::array<Extended, kPowerTableSize> kPowersOfTenUp =
    power_table_detail::ToExtended(kPowersOfTenUpBits);
inline constexpr std::array<Extended, kPowerTableSize> kPowersOfTenDown =
    power_table_detail::ToExtended(kPowersOfTenDownBits);

static_assert(kPowersOfTenUp[8] == 10.0L && kPowersOfTenUp[4] == 1e16L);

}  // namespace dovrelt

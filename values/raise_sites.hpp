// Raise sites of the value services: the `LocationCode` each one raises with,
// by service (service number above the lowest eight bits, site in them).
// The error report and the error record show these numbers, so they are fixed;
// the comment names the `error_code` raised there.
#pragma once

#include <cstdint>

namespace dovrelt {

// Numeric arrays
inline constexpr uint32_t kArrayCreatedTwiceLocation = 0x1002;     // kArrayCreatedTwice
inline constexpr uint32_t kArrayBoundLocation = 0x1003;            // kBadArgument
inline constexpr uint32_t kArrayCountTooLargeLocation = 0xC701;    // kSubscriptOutOfRange; kOutOfMemory
inline constexpr uint32_t kArrayBytesTooLargeLocation = 0xC702;    // kSubscriptOutOfRange
inline constexpr uint32_t kArrayBytesAboveLimitLocation = 0xC703;  // kSubscriptOutOfRange
inline constexpr uint32_t kLastSubscriptLocation = 0xBF02;         // kSubscriptOutOfRange
inline constexpr uint32_t kOtherSubscriptLocation = 0xBF03;        // kSubscriptOutOfRange

// The floating-point check
inline constexpr uint32_t kInvalidOperationLocation = 0xE001;  // kBadArgument
inline constexpr uint32_t kDivisionByZeroLocation = 0xE002;    // kDivisionByZero
inline constexpr uint32_t kFloatOverflowLocation = 0xE003;     // kOverflow

// Integer conversions
inline constexpr uint32_t kAssignToInt16Location = 0xF701;      // kOverflow
inline constexpr uint32_t kAssignToInt32Location = 0xF801;      // kOverflow
inline constexpr uint32_t kToIntegerArgumentLocation = 0xE401;  // kOverflow
inline constexpr uint32_t kAddInt16CheckedLocation = 0xE701;    // kOverflow

// String operations
inline constexpr uint32_t kConcatTooLongLocation = 0xC401;    // kStringTooLong
inline constexpr uint32_t kLeftSubstringLocation = 0x9901;    // kBadArgument
inline constexpr uint32_t kMiddleSubstringLocation = 0x9A01;  // kBadArgument
inline constexpr uint32_t kRightSubstringLocation = 0x9B01;   // kBadArgument
inline constexpr uint32_t kCharCodeLocation = 0x9201;         // kBadArgument
inline constexpr uint32_t kCharCodeMemoryLocation = 0x9202;   // kOutOfMemory

// The string stack and the string space
inline constexpr uint32_t kStringStackFullLocation = 0xC501;  // kStringStackFull
inline constexpr uint32_t kStringSpaceFullLocation = 0xC503;  // kStringSpaceFull

}  // namespace dovrelt

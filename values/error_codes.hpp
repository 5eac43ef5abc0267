// Runtime error codes by meaning.
// The code is what the error report shows, the error record stores and the
// message library looks up, so every value here is fixed: a new name may be
// added, a value never changed. Services raise these names, never bare numbers.
#pragma once

#include <cstdint>

namespace dovrelt::error_code {

// Raised by the services of the runtime.
inline constexpr uint16_t kBadArgument = 5;             // argument out of range, invalid floating operation
inline constexpr uint16_t kOverflow = 6;                // result or conversion out of range
inline constexpr uint16_t kOutOfMemory = 7;             // storage cannot be obtained
inline constexpr uint16_t kSubscriptOutOfRange = 9;     // subscript out of range, array too large
inline constexpr uint16_t kArrayCreatedTwice = 10;      // an array given its dimensions again
inline constexpr uint16_t kDivisionByZero = 11;
inline constexpr uint16_t kStringTargetMismatch = 13;   // a string target that cannot take the value
inline constexpr uint16_t kStringTooLong = 15;          // concatenation or input line too long
inline constexpr uint16_t kStringStackFull = 16;        // too many string operands pending
inline constexpr uint16_t kInternalFailure = 27;        // runtime storage fault, untranslated OS error
inline constexpr uint16_t kBadFileNumber = 50;          // file number outside 1..255
inline constexpr uint16_t kBadFileMode = 51;            // channel used in a way it does not allow
inline constexpr uint16_t kFileAlreadyOpen = 52;        // opened again, or deleted while open
inline constexpr uint16_t kReadPastEnd = 54;            // reading past the end of a file
inline constexpr uint16_t kBadFileName = 55;            // too long, empty, wildcard, or a device
inline constexpr uint16_t kFileNotOpen = 57;
inline constexpr uint16_t kBadInputField = 58;          // a field its target cannot take
inline constexpr uint16_t kFileNotFound = 63;
inline constexpr uint16_t kTooManyFiles = 66;           // no free channel
inline constexpr uint16_t kStringSpaceFull = 82;        // the string storage cannot grow
inline constexpr uint16_t kStringBufferUnavailable = 89;  // no buffer for an output string
inline constexpr uint16_t kBreak = 98;                  // handed to the break procedure, never reported
inline constexpr uint16_t kNoConsoleWindow = 1000;      // the addressed console window does not exist
inline constexpr uint16_t kNotTextWindow = 1002;
inline constexpr uint16_t kNotTextMode = 1006;

// Reached only through the translation of operating-system errors.
inline constexpr uint16_t kNotSupported = 28;
inline constexpr uint16_t kDriveLocked = 59;
inline constexpr uint16_t kDeviceFault = 60;            // bad unit, out of paper, wrong disk
inline constexpr uint16_t kBufferOverflow = 61;
inline constexpr uint16_t kFileExists = 64;
inline constexpr uint16_t kDiskFull = 67;               // disk full, write fault, no more files
inline constexpr uint16_t kUnreadableDisk = 71;         // bad format, not a DOS disk, sector not found
inline constexpr uint16_t kDriveNotReady = 72;          // invalid or unready drive
inline constexpr uint16_t kWriteProtected = 73;
inline constexpr uint16_t kAccessDenied = 75;           // access, sharing or lock refused

}  // namespace dovrelt::error_code

// Raise sites of the channel and statement services: the `LocationCode` each
// one raises with, by service (service number above the lowest eight bits,
// site in them). The error report and the error record show these numbers, so
// they are fixed; the comment names the `error_code` raised there.
#pragma once

#include <cstdint>

namespace dovrelt {

// `OpenChannel`, checked in this order
inline constexpr uint32_t kOpenNameTooLong = 0x2001;       // kBadFileName
inline constexpr uint32_t kOpenNumberRange = 0x2002;       // kBadFileNumber
inline constexpr uint32_t kOpenNumberBound = 0x2003;       // kFileAlreadyOpen
inline constexpr uint32_t kOpenRecordModeShared = 0x2004;  // kBadFileMode
inline constexpr uint32_t kOpenInputSharing = 0x2005;      // kBadFileMode
inline constexpr uint32_t kOpenOutputSharing = 0x2006;     // kBadFileMode
inline constexpr uint32_t kOpenModeRange = 0x2007;         // kBadFileMode
inline constexpr uint32_t kOpenFailed = 0x2008;            // the name, the device, storage, the system
inline constexpr uint32_t kOpenLengthForMode = 0x2009;     // kBadFileMode
inline constexpr uint32_t kOpenLengthRange = 0x200A;       // kBadArgument

// `DeleteNamedFile`
inline constexpr uint32_t kDeleteNameTooLong = 0x8601;  // kBadFileName
inline constexpr uint32_t kDeleteDevice = 0x8602;       // kBadFileName
inline constexpr uint32_t kDeleteMissing = 0x8603;      // kFileNotFound
inline constexpr uint32_t kDeleteOpen = 0x8604;         // kFileAlreadyOpen
inline constexpr uint32_t kDeleteFailed = 0x8605;       // translated from the system
inline constexpr uint32_t kDeleteMemory = 0x8606;       // kOutOfMemory

// `CloseChannels`
inline constexpr uint32_t kCloseNumberRange = 0x1E01;  // kBadFileNumber
// A closing statement whose file did not get all its bytes or its mark
inline constexpr uint32_t kCloseWriteFailed = 0x1E02;  // translated from the system
// Buffered output that cannot be written when the statement hook writes what
// has waited a second
inline constexpr uint32_t kPendingOutputLocation = 0x1E03;  // translated from the system

// Output statements: where the target is selected
inline constexpr uint32_t kPrintConsoleUnknown = 0x5201;  // kNoConsoleWindow
inline constexpr uint32_t kPrintConsoleGone = 0x5202;     // kNoConsoleWindow
inline constexpr uint32_t kPrintFileNumberRange = 0x5301; // kBadFileNumber
inline constexpr uint32_t kPrintFileUnbound = 0x5302;     // kFileNotOpen

// Free-format output items: laying out, then writing, by item kind
inline constexpr uint32_t kPrintInt16Layout = 0x5501;
inline constexpr uint32_t kPrintInt16Write = 0x5502;
inline constexpr uint32_t kPrintSingleLayout = 0x5601;
inline constexpr uint32_t kPrintSingleWrite = 0x5602;
inline constexpr uint32_t kPrintStringBuffer = 0x5701;  // kStringBufferUnavailable
inline constexpr uint32_t kPrintStringLayout = 0x5702;
inline constexpr uint32_t kPrintStringWrite = 0x5703;
inline constexpr uint32_t kPrintInt32Layout = 0x5801;
inline constexpr uint32_t kPrintInt32Write = 0x5802;
inline constexpr uint32_t kPrintDoubleLayout = 0x5901;
inline constexpr uint32_t kPrintDoubleWrite = 0x5902;

// Formatted output: target selection and the storage for the picture
inline constexpr uint32_t kPictureConsoleUnknown = 0x6101;   // kNoConsoleWindow
inline constexpr uint32_t kPictureConsoleGone = 0x6102;      // kNoConsoleWindow
inline constexpr uint32_t kPictureConsoleMemory = 0x6103;    // kOutOfMemory
inline constexpr uint32_t kPictureFileNumberRange = 0x6201;  // kBadFileNumber
inline constexpr uint32_t kPictureFileUnbound = 0x6202;      // kFileNotOpen
inline constexpr uint32_t kPictureFileMemory = 0x6203;       // kOutOfMemory

// Formatted output items: by item site, base + 1 storage (kOutOfMemory),
// + 2 the line state and the picture (kBadArgument, kStringTargetMismatch),
// + 3 the write
inline constexpr uint32_t kPictureInt16Sites = 0x5B00;
inline constexpr uint32_t kPictureDoubleVariableSites = 0x5F00;
inline constexpr uint32_t kPictureDoubleExpressionSites = 0x6000;

// Input selection: by statement, base + 1 no console or file number range,
// + 2 not a text window or not open, + 3 window gone or wrong channel kind,
// + 4 not in text mode
inline constexpr uint32_t kLineSelection = 0x4F00;
inline constexpr uint32_t kConsoleFieldSelection = 0x4C00;
inline constexpr uint32_t kFileFieldSelection = 0x4D00;

// `ReadLineInto` (console and file alike) and `ReadFieldList`
inline constexpr uint32_t kReadLineIntoLocation = 0x5002;       // the line, the read, its length
inline constexpr uint32_t kFieldsConsole = 0x4E02;              // the console prompt and line
inline constexpr uint32_t kReadFieldListFileLocation = 0x4E03;  // reading a file
inline constexpr uint32_t kFieldsSplit = 0x4E04;                // kBadInputField
inline constexpr uint32_t kFieldStoreRange = 0x6F01;            // kOverflow: the field does not fit its target

// `AtEndOfData`
inline constexpr uint32_t kEndNumberRange = 0x2F01;  // kBadFileNumber
inline constexpr uint32_t kEndNotBound = 0x2F02;     // kFileNotOpen
inline constexpr uint32_t kEndDevice = 0x2F03;       // kBadFileMode
inline constexpr uint32_t kEndRead = 0x2F04;         // translated from the system
inline constexpr uint32_t kEndFileKind = 0x2F05;     // kBadFileMode

// `NumericValueOfText`
inline constexpr uint32_t kNumericValueOfTextLocation = 0x9F01;  // kOverflow

}  // namespace dovrelt

// `MapOsError`: the OS error number, by its kind, to the Windows error
// number, and that to the runtime error code.
#include "io/map_os_error.hpp"

#include "io/io_state_data.hpp"
#include "platform/os_error.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

uint32_t& g_lastApiError = g_ioState.lastApiError;
ApiErrorObserver& g_observer = g_ioState.apiErrorObserver;

struct CodeFor {
  uint32_t windowsError;
  uint16_t code;
};

constexpr CodeFor kCodes[] = {
    {1, error_code::kBadArgument},             // invalid function
    {2, error_code::kFileNotFound},            // file not found
    {3, error_code::kFileNotFound},            // path not found
    {4, error_code::kTooManyFiles},            // too many open files
    {5, error_code::kAccessDenied},            // access denied
    {8, error_code::kOutOfMemory},             // not enough memory
    {11, error_code::kUnreadableDisk},         // bad format
    {12, error_code::kAccessDenied},           // invalid access
    {14, error_code::kOutOfMemory},            // out of memory
    {15, error_code::kDriveNotReady},          // invalid drive
    {16, error_code::kDriveNotReady},          // current directory
    {17, error_code::kDriveNotReady},          // not same device
    {18, error_code::kDiskFull},               // no more files
    {19, error_code::kWriteProtected},         // write protected
    {20, error_code::kDeviceFault},            // bad unit
    {21, error_code::kDriveNotReady},          // drive not ready
    {26, error_code::kUnreadableDisk},         // not a DOS disk
    {27, error_code::kUnreadableDisk},         // sector not found
    {28, error_code::kDeviceFault},            // out of paper
    {29, error_code::kDiskFull},               // write fault
    {30, error_code::kReadPastEnd},            // read fault
    {32, error_code::kAccessDenied},           // sharing violation
    {33, error_code::kAccessDenied},           // lock violation
    {34, error_code::kDeviceFault},            // wrong disk
    {39, error_code::kDiskFull},               // disk full (handle)
    {50, error_code::kNotSupported},           // not supported
    {65, error_code::kBadFileName},            // network access denied
    {80, error_code::kFileExists},             // file exists
    {87, error_code::kBadArgument},            // invalid parameter
    {108, error_code::kDriveLocked},           // drive locked
    {110, error_code::kFileNotFound},          // open failed
    {111, error_code::kBufferOverflow},        // buffer overflow
    {112, error_code::kDiskFull},              // disk full
    {113, error_code::kTooManyFiles},          // no more search handles
    {123, error_code::kBadFileName},           // invalid name
    {183, error_code::kFileExists},            // already exists
    {267, error_code::kBadFileName},           // is a directory
    {1155, error_code::kBadFileName},          // no association
};

}  // namespace

uint32_t WindowsErrorNumber(int errorNumber, FileOperation operation) {
  if (uint32_t number = NativeWindowsErrorNumber(errorNumber)) return number;
  switch (KindOfOsError(errorNumber)) {
    case OsErrorKind::NoSuchFile: return 2;
    case OsErrorKind::NoSuchPath: return 3;
    case OsErrorKind::TooManyOpenFiles: return 4;
    case OsErrorKind::AccessDenied: return 5;
    case OsErrorKind::OutOfMemory: return 8;
    case OsErrorKind::BadFormat: return 11;
    case OsErrorKind::NoSuchDrive: return 15;
    case OsErrorKind::NotSameDevice: return 17;
    case OsErrorKind::WriteProtected: return 19;
    case OsErrorKind::DriveNotReady: return 21;
    case OsErrorKind::DeviceFault: return operation == FileOperation::Write ? 29 : 30;
    case OsErrorKind::SharingViolation: return 32;
    case OsErrorKind::LockViolation: return 33;
    case OsErrorKind::DiskFull: return 112;
    case OsErrorKind::NotSupported: return 50;
    case OsErrorKind::FileExists: return 80;
    case OsErrorKind::InvalidParameter: return 87;
    case OsErrorKind::InvalidName: return 123;
    case OsErrorKind::IsADirectory: return 267;
    case OsErrorKind::Unknown: break;
  }
  return 0x20000000u | static_cast<uint32_t>(errorNumber);  // no Windows equivalent
}

uint16_t ErrorCodeForWindowsError(uint32_t windowsError) {
  for (const CodeFor& entry : kCodes) {
    if (entry.windowsError == windowsError) return entry.code;
  }
  return error_code::kInternalFailure;
}

uint16_t MapOsError(int errorNumber, FileOperation operation) {
  g_lastApiError = static_cast<uint32_t>(errorNumber);
  if (g_observer) g_observer(g_lastApiError);
  return ErrorCodeForWindowsError(WindowsErrorNumber(errorNumber, operation));
}

void RaiseOsError(int errorNumber, uint32_t location, FileOperation operation) {
  RaiseRuntimeError(MapOsError(errorNumber, operation), location);
  throw SuppressedRaise{};  // a zero code cannot come from the table
}

uint32_t LastApiError() { return g_lastApiError; }

ApiErrorObserver SetApiErrorObserver(ApiErrorObserver observer) {
  ApiErrorObserver previous = g_observer;
  g_observer = observer;
  return previous;
}

}  // namespace dovrelt

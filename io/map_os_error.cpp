// `MapOsError`: the platform's error number to Windows error number to
// runtime error code.
#include "io/map_os_error.hpp"

#include "platform/os_error_number.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

uint32_t g_lastApiError = 0;
ApiErrorObserver g_observer = nullptr;

struct CodeFor {
  uint32_t windowsError;
  uint16_t code;
};

constexpr CodeFor kCodes[] = {
    {1, 5},     // invalid function
    {2, 63},    // file not found
    {3, 63},    // path not found
    {4, 66},    // too many open files
    {5, 75},    // access denied
    {8, 7},     // not enough memory
    {11, 71},   // bad format
    {12, 75},   // invalid access
    {14, 7},    // out of memory
    {15, 72},   // invalid drive
    {16, 72},   // current directory
    {17, 72},   // not same device
    {18, 67},   // no more files
    {19, 73},   // write protected
    {20, 60},   // bad unit
    {21, 72},   // drive not ready
    {26, 71},   // not a DOS disk
    {27, 71},   // sector not found
    {28, 60},   // out of paper
    {29, 67},   // write fault
    {30, 54},   // read fault
    {32, 75},   // sharing violation
    {33, 75},   // lock violation
    {34, 60},   // wrong disk
    {39, 67},   // disk full (handle)
    {50, 28},   // not supported
    {65, 55},   // network access denied
    {80, 64},   // file exists
    {87, 5},    // invalid parameter
    {108, 59},  // drive locked
    {110, 63},  // open failed
    {111, 61},  // buffer overflow
    {112, 67},  // disk full
    {113, 66},  // no more search handles
    {123, 55},  // invalid name
    {183, 64},  // already exists
    {267, 55},  // is a directory
    {1155, 55}, // no association
};

}  // namespace

uint32_t WindowsErrorNumber(int errorNumber, FileOperation operation) {
  return WindowsErrorNumberOf(errorNumber, operation == FileOperation::Write);
}

uint16_t ErrorCodeForWindowsError(uint32_t windowsError) {
  for (const CodeFor& entry : kCodes) {
    if (entry.windowsError == windowsError) return entry.code;
  }
  return 27;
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

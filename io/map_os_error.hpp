// `MapOsError`: an operating-system failure of a file call as a runtime error.
// The program's error codes were made for the Windows error numbers, so a
// failure is translated in two steps: the errno value of the POSIX call to the
// Windows number of the same condition (ENOENT is "file not found", ENOSPC
// "disk full", ...), then that number to the error code by one table. A
// number the table does not know gives 27.
//
// The operating system's own number (the errno value) is kept as the
// `LastApiError` of the run, for the error record; an observer may be
// installed to hear of every translation as it happens.
#pragma once

#include <cstdint>

namespace dovrelt {

// Some errno values mean different conditions for reads and writes (EIO is
// a read fault or a write fault).
enum class FileOperation : uint8_t { Other, Read, Write };

// The Windows error number for an errno value.
uint32_t WindowsErrorNumber(int errorNumber, FileOperation operation);

// The runtime error code for a Windows error number (27 if not listed).
uint16_t ErrorCodeForWindowsError(uint32_t windowsError);

// Translates, records the number as the `LastApiError` and tells the
// observer. Returns the runtime error code.
uint16_t MapOsError(int errorNumber, FileOperation operation = FileOperation::Other);

// MapOsError, then raises the code at `location`.
[[noreturn]] void RaiseOsError(int errorNumber, uint32_t location, FileOperation operation = FileOperation::Other);

// The operating-system number of the last translated failure (0 before any).
uint32_t LastApiError();

using ApiErrorObserver = void (*)(uint32_t osErrorNumber);
// Installs an observer (nullptr for none) and returns the previous one.
ApiErrorObserver SetApiErrorObserver(ApiErrorObserver observer);

}  // namespace dovrelt

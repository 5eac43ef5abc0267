// The console control handler of the Windows console signals, which the
// system runs on a thread of its own for each console control event. Named
// here so that a test can deliver an event without a console of its own.
#pragma once

#include <windows.h>

namespace dovrelt {

// Ctrl+C and Ctrl+Break are the break signal; the console closing, log-off
// and shutdown a hang-up; any other event is left to the next handler.
BOOL WINAPI OnConsoleControlEvent(DWORD event);

}  // namespace dovrelt

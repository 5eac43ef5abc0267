// What run control uses from the rest of the runtime: the console window and
// the storage of the run, bound by start-up (tests bind doubles). Run control
// (run_control.cpp) keeps the bound services.
#pragma once

#include <cstddef>

namespace dovrelt {

// Start-up binds the console window and the storage of the run; tests bind
// doubles. A member left nullptr is a service that is not there (no console:
// the reports use message boxes).
struct RunServices {
  // The console window exists (and is the program's text console).
  bool (*consoleExists)() = nullptr;
  // `ConsoleWrite`.
  void (*consoleWrite)(const char* bytes, size_t count) = nullptr;
  // `WaitForAnyKey` (text): writes the text and waits; ends the run itself,
  // through `TerminateRun`, when the window goes away meanwhile.
  void (*waitForAnyKey)(const char* text, size_t count) = nullptr;
  // Whether the console went away because its input ended (the plain
  // stream's end of input or read error) rather than by being closed.
  bool (*inputEnded)() = nullptr;
  // The statement hook's pump: handles the waiting window messages (a
  // backend may leave asking the system to a later pump); true for the quit
  // message.
  bool (*handleWaitingMessages)() = nullptr;
  // Step 1 of the termination: closes the console window without asking,
  // handling waiting messages before and after; stops at a quit message.
  void (*closeWindows)() = nullptr;
  // Step 3: every open channel closed (1..255). The table itself is
  // static: there is nothing more to release.
  void (*closeAllChannels)() = nullptr;
  // Every temporary string released.
  void (*emptyStringStack)() = nullptr;
};

void SetRunServices(const RunServices& services);
const RunServices& CurrentRunServices();

}  // namespace dovrelt

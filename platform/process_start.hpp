// What the process asks of the operating system before the run starts.
#pragma once

#include <string>

namespace dovrelt {

// Tells the system not to show its own dialogs for critical errors (an
// empty drive, an unreadable disk) and for files it cannot open, so that
// such failures reach the program as ordinary file errors. POSIX has no such
// dialogs: nothing to do there.
void SuppressSystemErrorDialogs();

// The path of the running executable, UTF-8: the module's own file name on
// Windows; on POSIX the path it was started by (`argv0`), which is what the
// user sees there.
std::string ExecutablePath(const char* argv0);

}  // namespace dovrelt

// Process start on POSIX: no system error dialogs, and the executable's path
// as the program was started.
#include "platform/process_start.hpp"

namespace dovrelt {

void SuppressSystemErrorDialogs() {}

std::string ExecutablePath(const char* argv0) { return argv0 ? argv0 : ""; }

}  // namespace dovrelt

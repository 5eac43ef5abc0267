// The console of the run, as the statements see it.
#include "io/console_port.hpp"

namespace dovrelt {
namespace {
ConsolePort* g_port = nullptr;
}

ConsolePort* CurrentConsolePort() { return g_port; }
void SetConsolePort(ConsolePort* port) { g_port = port; }

}  // namespace dovrelt

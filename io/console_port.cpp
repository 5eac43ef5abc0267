// The console of the run, as the statements see it.
#include "io/console_port.hpp"

#include "io/io_state_data.hpp"

namespace dovrelt {
namespace {
ConsolePort*& g_port = g_ioState.consolePort;
}

ConsolePort* CurrentConsolePort() { return g_port; }
void SetConsolePort(ConsolePort* port) { g_port = port; }

}  // namespace dovrelt

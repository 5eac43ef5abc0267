// The platform's state on Windows.
#include "platform/windows/windows_platform_state.hpp"

namespace dovrelt {
namespace {

// Constant-initialised: ready before any static constructor and in the
// exception filter (which reads the store's place in the shared part).
constinit WindowsPlatformState g_state;

}  // namespace

WindowsPlatformState& CurrentWindowsPlatformState() noexcept { return g_state; }

PlatformState* const platform_state_detail::current = &g_state;

void ResetSystemPlatformState() {
  g_state.fileSystem = &g_state.files;
  g_state.fileCalls = WindowsFileCalls{};
}

}  // namespace dovrelt

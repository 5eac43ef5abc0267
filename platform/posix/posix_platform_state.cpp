// The platform's state on POSIX systems.
#include "platform/posix/posix_platform_state.hpp"

namespace dovrelt {
namespace {

// Constant-initialised: ready before any static constructor and in a
// signal handler (which reads the store's place in the shared part).
constinit PosixPlatformState g_state;

}  // namespace

PosixPlatformState& CurrentPosixPlatformState() noexcept { return g_state; }

PlatformState& CurrentPlatformState() noexcept { return g_state; }

}  // namespace dovrelt

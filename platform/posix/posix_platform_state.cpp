// The platform's state on POSIX systems.
#include "platform/posix/posix_platform_state.hpp"

namespace dovrelt {
namespace {

// Constant-initialised: ready before any static constructor and in a
// signal handler (which reads the store's place in the shared part).
constinit PosixPlatformState g_state;

}  // namespace

PosixPlatformState& CurrentPosixPlatformState() noexcept { return g_state; }

PlatformState* const platform_state_detail::current = &g_state;

// The platform's own file system again. Nothing else of this side changes
// with a run: the file system's records go with the channels, the converters
// are the process's.
void ResetSystemPlatformState() { g_state.fileSystem = &g_state.files; }

}  // namespace dovrelt

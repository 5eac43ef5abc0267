// The platform layer's run state, and its reset.
#include "platform/platform_state.hpp"

namespace dovrelt {
namespace {

// Constant-initialised: ready before any static constructor and in a
// signal handler.
constinit PlatformState g_state;

}  // namespace

PlatformState& CurrentPlatformState() noexcept { return g_state; }

void ResetPlatformState() {
  g_state.fileSystem = nullptr;
  g_state.drives.loaded = false;
  g_state.userStore.prepared = false;
}

}  // namespace dovrelt

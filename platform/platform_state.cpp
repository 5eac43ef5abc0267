// The reset of the platform layer's run state (the state itself is each
// system's: posix/posix_platform_state.cpp, windows/windows_platform_state.cpp).
#include "platform/platform_state.hpp"

namespace dovrelt {

void ResetPlatformState() {
  PlatformState& state = CurrentPlatformState();
  state.drives.loaded = false;
  state.userStore.prepared = false;
  ResetSystemPlatformState();
}

}  // namespace dovrelt

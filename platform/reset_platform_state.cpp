// `ResetPlatformState`: the platform's run state back to how a run starts.
// Apart from the state itself, since it works out the user store's place
// again, and the store keeps that place in the state.
#include "platform/platform_state.hpp"
#include "platform/user_store.hpp"

namespace dovrelt {

void ResetPlatformState() {
  PlatformState& state = CurrentPlatformState();
  state.fileSystem = nullptr;
  state.drives.loaded = false;
  PrepareUserStore();
}

}  // namespace dovrelt

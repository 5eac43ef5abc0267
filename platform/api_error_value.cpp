// "APIERR" in the per-user store: the operating system's number of the last
// failed file call, the same value on every platform.
#include "platform/user_store.hpp"

namespace dovrelt {

void WriteApiErrorValue(uint32_t osError) {
  StoreValue value = DwordValue("APIERR", osError);
  WriteUserStoreValues(&value, 1);
}

}  // namespace dovrelt

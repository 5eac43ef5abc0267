// The key code ring.
#include "console/key_queue.hpp"

namespace dovrelt {

bool KeyQueue::Put(uint8_t code) {
  if (Full()) return false;
  slots_[write_] = code;
  // The cast wraps the index from 255 to 0, which keeps it inside the 256 slots.
  write_ = static_cast<uint8_t>(write_ + 1);
  return true;
}

bool KeyQueue::Take(uint8_t* code) {
  if (Empty()) return false;
  *code = slots_[read_];
  read_ = static_cast<uint8_t>(read_ + 1);
  return true;
}

}  // namespace dovrelt

// Reading a file channel through its `ReadAheadBuffer`.
#include "io/read_ahead.hpp"

#include <algorithm>

#include "io/map_os_error.hpp"

namespace dovrelt {

const char* ReadIntoReadAhead(ChannelSlot& slot, uint32_t position, size_t limit, size_t& available,
                              uint32_t location) {
  FileState& state = *slot.state;
  ReadAheadBuffer& ahead = state.readAhead;
  available = 0;
  if (position >= state.size || limit == 0) return ahead.bytes.get();
  const size_t left = state.size - position;
  FileSystem& files = CurrentFileSystem();
  ahead.length = 0;
  if (state.handlePosition != position) {
    if (int error = files.Seek(slot.handle, position)) RaiseOsError(error, location, FileOperation::Read);
    state.handlePosition = position;
  }
  size_t got = 0;
  if (int error = files.Read(slot.handle, ahead.bytes.get(), std::min({kReadAheadSize, left, limit}), got)) {
    RaiseOsError(error, location, FileOperation::Read);
  }
  state.handlePosition = position + got;
  // A file that got shorter since it was opened ends where the data ends,
  // so that the end query and the readers agree.
  if (got == 0) state.size = position;
  ahead.start = position;
  ahead.length = static_cast<uint32_t>(got);
  available = got;
  return ahead.bytes.get();
}

}  // namespace dovrelt

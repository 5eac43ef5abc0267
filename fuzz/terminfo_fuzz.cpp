// The compiled-terminfo parser on the input's bytes, as if they were the
// entry file for $TERM: it must take or refuse any bytes without reading
// outside them, and what it takes must be usable: every sequence it keeps
// goes into the fixed buffers the terminal restore is made from (512 bytes
// a sequence), so none may be longer than the entry itself.
#include <cstdint>
#include <cstdlib>

#include "platform/posix/terminfo.hpp"

using namespace dovrelt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TerminalCapabilities capabilities;
  const bool taken = ParseTerminfoEntry(data, size, &capabilities);
  if (!taken) return 0;
  if (!capabilities.fromEntry) std::abort();
  for (const std::string* s : {&capabilities.enterAlternateScreen, &capabilities.exitAlternateScreen,
                               &capabilities.hideCursor, &capabilities.showCursor, &capabilities.titleStart,
                               &capabilities.titleEnd})
    if (s->size() > size) std::abort();
  if (capabilities.colours < 0) std::abort();
  return 0;
}

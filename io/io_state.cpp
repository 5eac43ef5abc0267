// The io layer's reset.
#include "io/io_state.hpp"

#include "io/channel_table.hpp"
#include "io/console_port.hpp"
#include "io/input_statements.hpp"
#include "io/map_os_error.hpp"
#include "io/output_buffering.hpp"
#include "io/output_target.hpp"
#include "io/picture_statement.hpp"

namespace dovrelt {

void ResetIoState(StateReset what) {
  EndPicture();
  ResetInputContext();
  ResetOutputTarget();
  CloseAllChannels();
  // These bindings outlive a run and go only on a full reset, after CloseAllChannels, because
  // closing still writes the bytes waiting in the output buffers.
  if (what == StateReset::Everything) {
    SetOutputBufferSize(0);
    SetOutputClock(nullptr);
    SetConsolePort(nullptr);
    SetApiErrorObserver(nullptr);
  }
}

}  // namespace dovrelt

// The state the io layer keeps between calls, listed in one place, and its
// one reset (kinds as in values/values_state.hpp).
//
//   state                             owner                    kind
//   the channel table's open slots    channel_table.cpp        run value (closed: each output file gets its 0x1A)
//   the current output target, and    output_target.cpp        run value
//   the file target's slot
//   the picture statement under way   picture_statement.cpp    run value
//   the kept pictures and their plans picture_statement.cpp    cache (kept; a text is parsed once)
//   the input statement's selection   input_statements.cpp     run value
//   the last operating-system error   map_os_error.cpp         run value (not reset: written before every read)
//   the grown output item buffer      output_layout.cpp        cache (kept)
//   bytes waiting in output buffers   output_buffering.cpp     run value (written when the channels close)
//   the output buffer size            output_buffering.cpp     binding (start-up, from DOVRELT_OUTPUT_BUFFER)
//   the clock of the once-a-second    output_buffering.cpp     binding (tests)
//   rule
//   the console port                  console_port.cpp         binding (the console window, scripted consoles)
//   the API error observer            map_os_error.cpp         binding (start-up)
//
// They live in one struct, `IoState` (io_state_data.hpp), with the flush
// under way (the fatal-signal path writes the pending bytes from it) and the
// scratch texts that every call overwrites before it reads them (the field,
// line, console and item buffers, and the grown item buffer, a cache), which
// are not state and are not listed. Outside it:
//   - the channel table (channel_table.cpp): signal-path state (the
//     fatal-signal path writes the pending output from its slots), a plain
//     constant-initialised object of its own;
//   - the three output targets (output_target.cpp): objects with no state of
//     their own, the current one named in `IoState`.
#pragma once

#include "values/values_state.hpp"

namespace dovrelt {

void ResetIoState(StateReset what);

}  // namespace dovrelt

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
// They live in one struct, `IoState` (io_state_data.hpp), except what must
// stay outside it:
//   - the channel table (channel_table.cpp) and the flush under way
//     (output_buffering.cpp): the fatal-signal path writes the pending bytes
//     from them, with no allocation and no lock, so they are plain
//     constant-initialised objects of their own;
//   - the grown item buffer (output_layout.cpp): a cache, its content never
//     read before it is written;
//   - the three output targets (output_target.cpp): objects with no state of
//     their own, the current one named in `IoState`.
// Scratch buffers that every call overwrites before it reads them (the
// field, line, console and fixed item texts) are not state and are not
// listed.
#pragma once

#include "values/values_state.hpp"

namespace dovrelt {

void ResetIoState(StateReset what);

}  // namespace dovrelt

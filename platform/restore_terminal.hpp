// Putting the terminal back: the one call every way out of the run makes.
#pragma once

namespace dovrelt {

// Leaves raw mode, the alternate screen, mouse reporting and the hidden
// cursor, if the console's terminal backend put the terminal into them; does
// nothing otherwise, and nothing the second time. Async-signal-safe (only
// write and tcsetattr on state prepared when the terminal was opened), so the
// crash handler may call it; it is also registered with atexit.
void RestoreTerminal() noexcept;

}  // namespace dovrelt

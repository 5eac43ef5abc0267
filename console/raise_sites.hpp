// Raise sites of the console window: the `LocationCode` each one raises with
// (service number above the lowest eight bits, site in them). The error
// report and the error record show these numbers, so they are fixed; the
// comment names the `error_code` raised there.
#pragma once

#include <cstdint>

namespace dovrelt {

// `ConsoleReadLine`
inline constexpr uint32_t kLineEditorBreakLocation = 0x4401;  // kBreak: Ctrl+X ended the input

}  // namespace dovrelt

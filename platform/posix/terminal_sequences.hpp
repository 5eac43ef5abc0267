// The control sequences the terminal backend sends beyond what terminfo
// gives it: xterm's, which the terminals it runs on understand (the
// capability checks of terminal_backend.cpp say which may be sent).
#pragma once

#include <string_view>

namespace dovrelt::terminal_sequence {

// Control sequence introducer: a cursor position (row;column H), a scroll
// region (top;bottom r) and the colours are built on it.
inline constexpr std::string_view kCsi = "\x1b[";
// SGR: the terminal's own colours, or those swapped where it has no others.
inline constexpr std::string_view kPlainAttributes = "\x1b[0m";
inline constexpr std::string_view kInverseAttributes = "\x1b[0;7m";
// SGR 38;2 and 48;2: direct colours, "r;g;b" after each, then "m".
inline constexpr std::string_view kDirectTextColour = "\x1b[38;2;";
inline constexpr std::string_view kDirectBackgroundColour = ";48;2;";
// The cursor to the top-left corner, and the screen erased.
inline constexpr std::string_view kHomeAndErase = "\x1b[H\x1b[2J";
// DECSTBM without rows: the whole screen scrolls again.
inline constexpr std::string_view kWholeScreenScrolls = "\x1b[r";
// ECH 2: two characters erased where a wide one is drawn.
inline constexpr std::string_view kEraseTwoCharacters = "\x1b[2X";
// Mouse buttons reported (1000), in SGR coordinates (1006); off in the
// opposite order.
inline constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// DECSCUSR: the terminal's own cursor shape, a blinking bar (insert) and block.
inline constexpr std::string_view kDefaultCursorShape = "\x1b[0 q";
inline constexpr std::string_view kBarCursorShape = "\x1b[5 q";
inline constexpr std::string_view kBlockCursorShape = "\x1b[1 q";  // overwrite mode
// XTWINOPS: the window title saved on the terminal's stack, and restored.
inline constexpr std::string_view kSaveTitle = "\x1b[22;0t";
inline constexpr std::string_view kRestoreTitle = "\x1b[23;0t";
// OSC 52: the clipboard ("c") set to the base64 text between these.
inline constexpr std::string_view kClipboardStart = "\x1b]52;c;";
inline constexpr std::string_view kClipboardEnd = "\x07";

}  // namespace dovrelt::terminal_sequence

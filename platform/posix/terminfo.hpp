// What the terminal can do, read from its compiled terminfo entry.
//
// The terminal backend draws with the sequences every ANSI terminal knows
// (cursor position, erase, SGR, scroll region, autowrap) and uses anything
// more (alternate screen, window title, cursor visibility and shape, mouse,
// clipboard, erase-characters, colour) only when the entry says so. No entry
// for $TERM, or an unreadable one, means the plain ANSI drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dovrelt {

struct TerminalCapabilities {
  bool fromEntry = false;            // read from a terminfo entry
  std::string enterAlternateScreen;  // smcup
  std::string exitAlternateScreen;   // rmcup
  std::string hideCursor;            // civis
  std::string showCursor;            // cnorm
  std::string autowrapOff = "\x1b[?7l";  // rmam (VT100)
  std::string autowrapOn = "\x1b[?7h";   // smam
  std::string titleStart;            // tsl, or OSC 2 on an xterm-compatible terminal
  std::string titleEnd;              // fsl, or BEL
  bool titleStack = false;           // XT: the window title can be saved and restored
  bool scrollRegion = true;          // csr (VT100)
  bool eraseCharacters = false;      // ech
  bool cursorShape = false;          // Ss / Se
  bool mouse = false;                // kmous or XM
  bool clipboard = false;            // Ms, or XT
  int colours = 0;                   // colors; 0 when the terminal has none
};

// The capabilities of a parsed entry. False when `data` is not a compiled
// terminfo entry (either the 16-bit or the 32-bit number format).
bool ParseTerminfoEntry(const uint8_t* data, size_t size, TerminalCapabilities* capabilities);

// The compiled entry for `term`, looked up as the terminfo library does:
// $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty element meaning the
// system folders), then /etc/terminfo, /lib/terminfo, /usr/share/terminfo,
// /usr/lib/terminfo; the file is <folder>/<first letter>/<name> (or the
// letter's two hex digits). A null, empty or odd name, or no readable
// entry, gives the plain ANSI capabilities.
TerminalCapabilities TerminalCapabilitiesFor(const char* term);

}  // namespace dovrelt

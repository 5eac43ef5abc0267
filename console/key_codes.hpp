// Key codes: the one-byte codes that the key intake puts in the `KeyQueue` and
// the line editor acts on. A typed character is its own code; the keys without
// a character are given the control codes below, and some control characters
// typed with Ctrl are edit commands of their own (Ctrl+E, Ctrl+X).
#pragma once

#include <cstdint>

#include "platform/console_backend.hpp"

namespace dovrelt::key_code {

inline constexpr uint8_t kBreak = kControlCByte;  // Ctrl+C: sets the break request
inline constexpr uint8_t kDelete = 4;          // Delete: the character at the cursor
inline constexpr uint8_t kDeleteToEnd = 5;     // Ctrl+E: everything from the cursor on
inline constexpr uint8_t kBackspace = 8;       // the character before the cursor
inline constexpr uint8_t kHome = 11;           // to the start of the input
inline constexpr uint8_t kClearLine = 12;      // Shift+Home, Clear: the whole input
inline constexpr uint8_t kEnter = 13;          // Enter, Execute: ends the input
inline constexpr uint8_t kInsert = 18;         // toggles insert and overwrite mode
inline constexpr uint8_t kPageUp = 19;
inline constexpr uint8_t kPageDown = 20;
inline constexpr uint8_t kEnd = 21;            // to the end of the input
inline constexpr uint8_t kCancel = 24;         // Ctrl+X: ends the input with a break
inline constexpr uint8_t kRight = 28;
inline constexpr uint8_t kLeft = 29;
inline constexpr uint8_t kUp = 30;
inline constexpr uint8_t kDown = 31;

// Codes below this one are control codes; from it on a code is a character
// byte (one-byte character, or either byte of a double-byte one).
inline constexpr uint8_t kFirstCharacter = 32;

}  // namespace dovrelt::key_code

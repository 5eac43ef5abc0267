// Typed characters to the window's Shift-JIS bytes: one or two bytes for a
// character that has a Shift-JIS form, nothing for one that has none (never
// the system's default character "?").
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/win32_window.hpp"

namespace dovrelt::win32 {
namespace {

TEST(WindowTypedCharacters, ShiftJisFormOrNothing) {
  struct Case {
    std::wstring typed;
    std::string bytes;
  } const cases[] = {
      {L"a", "a"},
      {L"\u8868", "\x95\x5c"},   // 表, its trail byte a backslash
      {L"\uff71", "\xb1"},       // ｱ, half-width
      {L"\u00e9", ""},           // é: no Shift-JIS form
      {L"\u20ac", ""},           // €
      {L"\U0001F600", ""},       // outside the basic plane (two units)
  };
  for (const Case& c : cases) {
    char out[2] = {};
    const size_t n = WideToShiftJis(c.typed.data(), c.typed.size(), out);
    EXPECT_EQ(c.bytes, std::string(out, n)) << static_cast<unsigned>(c.typed[0]);
  }
}

}  // namespace
}  // namespace dovrelt::win32

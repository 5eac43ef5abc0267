// Terminal input decoding: bytes as terminals send them -> one meaning.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/terminal_keys.hpp"

namespace dovrelt {
namespace {

using Kind = TerminalInput::Kind;

// Leaves the encoding argument at its default, under which the tables below expect UTF-8. With
// complete false, a sequence that has only begun comes back as Incomplete; true says that no more
// bytes will come, so the decoder must settle for what it has.
TerminalInput Decode(const std::string& bytes, bool complete = false) {
  return DecodeTerminalInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), complete);
}

struct KeyCase {
  const char* bytes;
  PlatformKey key;
  bool shift;
  // How many bytes the decoder must report as used, Esc included: "\x1b[24;2~" is 7.
  size_t length;
};

TEST(DecodeTerminalInput, SpecialKeysOfCommonTerminals) {
  const KeyCase cases[] = {
      {"\x1b[A", PlatformKey::Up, false, 3},          {"\x1b[B", PlatformKey::Down, false, 3},
      {"\x1b[C", PlatformKey::Right, false, 3},       {"\x1b[D", PlatformKey::Left, false, 3},
      {"\x1bOD", PlatformKey::Left, false, 3},        {"\x1b[H", PlatformKey::Home, false, 3},
      {"\x1bOH", PlatformKey::Home, false, 3},        {"\x1b[1~", PlatformKey::Home, false, 4},
      {"\x1b[7~", PlatformKey::Home, false, 4},       {"\x1b[1;2H", PlatformKey::Home, true, 6},
      {"\x1b[F", PlatformKey::End, false, 3},         {"\x1b[4~", PlatformKey::End, false, 4},
      {"\x1b[2~", PlatformKey::Insert, false, 4},     {"\x1b[3~", PlatformKey::Delete, false, 4},
      {"\x1b[5~", PlatformKey::PageUp, false, 4},     {"\x1b[6~", PlatformKey::PageDown, false, 4},
      {"\x1b[E", PlatformKey::Clear, false, 3},       {"\x1bOM", PlatformKey::Execute, false, 3},
      {"\x1bOP", PlatformKey::F1, false, 3},          {"\x1b[[A", PlatformKey::F1, false, 4},
      {"\x1b[15~", PlatformKey::F5, false, 5},        {"\x1b[21~", PlatformKey::F10, false, 5},
      {"\x1b[24~", PlatformKey::F12, false, 5},       {"\x1b[24;2~", PlatformKey::F12, true, 7},
      {"\x1b[1;5D", PlatformKey::Left, false, 6},
  };
  for (const KeyCase& c : cases) {
    TerminalInput in = Decode(c.bytes);
    // The message starts after the Esc byte, so that a failure prints readable text and does not
    // send a live key sequence to the terminal running the tests.
    EXPECT_EQ(Kind::Key, in.kind) << c.bytes + 1;
    EXPECT_EQ(c.key, in.key) << c.bytes + 1;
    EXPECT_EQ(c.shift, in.shift) << c.bytes + 1;
    EXPECT_EQ(c.length, in.length) << c.bytes + 1;
  }
  // The table has no column for Ctrl, so it is checked here. The modifier parameter is one more
  // than a bit mask with Shift as 1 and Ctrl as 4: 5 means Ctrl without Shift, and 2 means Shift.
  EXPECT_TRUE(Decode("\x1b[1;5D").ctrl);
}

struct CodeCase {
  std::string bytes;
  bool complete;
  Kind kind;
  // Compared for Ascii results alone; the other rows hold 0 to fill the place.
  int code;
  size_t length;
};

TEST(DecodeTerminalInput, CharactersEscAndIncompleteSequences) {
  // The lengths tell a reader how far to move on. Incomplete uses 0 bytes, so the start of a
  // sequence is kept until more arrives. Invalid uses 1, so decoding begins again at the very next
  // byte: after "\xe3" followed by "a", the "a" is still there to be read as a character.
  const CodeCase cases[] = {
      {"a", false, Kind::Ascii, 'a', 1},
      {"\r", false, Kind::Ascii, 13, 1},
      {"\x03", false, Kind::Ascii, 3, 1},
      {"\x7f", false, Kind::Ascii, 8, 1},  // the Backspace key sends DEL
      {"\x1b[Z", false, Kind::Ascii, 9, 3},
      {"\x1b", false, Kind::Incomplete, 0, 0},
      {"\x1b", true, Kind::Ascii, 27, 1},  // a lone Esc after the short wait
      {"\x1b[", false, Kind::Incomplete, 0, 0},
      {"\x1b[1;", false, Kind::Incomplete, 0, 0},
      {"\x1b[1;", true, Kind::Ascii, 27, 1},
      {"\x1bx", false, Kind::Ascii, 27, 1},  // Alt+x: Esc, then x
      {"\x1b[99~", false, Kind::Ignored, 0, 5},
      {"\x1b[?1;2c", false, Kind::Ignored, 0, 7},
      {"\xe3\x81\x82", false, Kind::Utf8, 0, 3},
      {"\xe3\x81", false, Kind::Incomplete, 0, 0},
      {"\xe3\x81", true, Kind::Invalid, 0, 1},
      {"\xe3" "a", false, Kind::Invalid, 0, 1},
      {"\xff", false, Kind::Invalid, 0, 1},
      {"\x95\x5c", false, Kind::Invalid, 0, 1},  // Shift-JIS on a UTF-8 terminal
      {"\xe0", false, Kind::Incomplete, 0, 0},
      {"\xe0\x80", false, Kind::Invalid, 0, 1},  // an overlong form in the making
      {"\xed\xa0\x80", false, Kind::Invalid, 0, 1},  // a surrogate
  };
  for (const CodeCase& c : cases) {
    TerminalInput in = Decode(c.bytes, c.complete);
    // PrintToString escapes control and non-ASCII bytes, which would otherwise reach the log raw.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(c.kind, in.kind);
    EXPECT_EQ(c.length, in.length);
    if (c.kind == Kind::Ascii) {
      EXPECT_EQ(c.code, in.code);
    }
  }
}

// A terminal that speaks Shift-JIS: its characters are taken as they come,
// and a byte that starts none is no character, never a key of its own.
TEST(DecodeTerminalInput, ShiftJisCharacters) {
  // The same bytes can divide differently here than in UTF-8: of "\xe3\x81\x82" the first two make
  // one character and the third is left for the next call, while the table above takes all three
  // together.
  struct Case {
    std::string bytes;
    bool complete;
    Kind kind;
    size_t length;
  } const cases[] = {
      {"\x95\x5c", false, Kind::ShiftJis, 2},  // 表: its second byte is no separator
      {"\xb1", false, Kind::ShiftJis, 1},      // half-width katakana
      {"a", false, Kind::Ascii, 1},
      {"\x95", false, Kind::Incomplete, 0},
      {"\x95", true, Kind::Invalid, 1},
      {"\x95\x0d", false, Kind::Invalid, 1},
      {"\x80", false, Kind::Invalid, 1},
      {"\xe3\x81\x82", false, Kind::ShiftJis, 2},  // UTF-8 bytes that happen to be Shift-JIS
      {"\x1b[D", false, Kind::Key, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    // Called directly, since Decode has no way to pass an encoding.
    TerminalInput in = DecodeTerminalInput(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.complete,
                                           StreamEncoding::ShiftJis);
    EXPECT_EQ(c.kind, in.kind);
    EXPECT_EQ(c.length, in.length);
  }
}

TEST(DecodeTerminalInput, MouseReports) {
  // In this form the numbers are button, column and row in decimal, and the final letter tells a
  // press (M) from a release (m). The length covers the whole report: 3 bytes of introducer, 6 of
  // numbers and separators, and the M make 10.
  TerminalInput press = Decode("\x1b[<0;12;5M");
  EXPECT_EQ(Kind::Mouse, press.kind);
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(0, press.button);
  EXPECT_EQ(12, press.column);
  EXPECT_EQ(5, press.row);
  EXPECT_EQ(10u, press.length);

  TerminalInput release = Decode("\x1b[<2;1;1m");
  EXPECT_EQ(Kind::Mouse, release.kind);
  EXPECT_FALSE(release.pressed);
  EXPECT_EQ(2, release.button);

  EXPECT_EQ(Kind::Ignored, Decode("\x1b[<64;3;3M").kind);  // wheel
  EXPECT_EQ(Kind::Ignored, Decode("\x1b[<32;3;3M").kind);  // motion

  // The older form has exactly three bytes after the M, for button, column and row, each sent with
  // 32 added. The space is 32, so button 0; each "!" is 33, so column 1 and row 1.
  TerminalInput x10 = Decode("\x1b[M !!");
  EXPECT_EQ(Kind::Mouse, x10.kind);
  EXPECT_TRUE(x10.pressed);
  EXPECT_EQ(1, x10.column);
  EXPECT_EQ(6u, x10.length);
  // No final letter ends this form, so the decoder must count: with two of the three bytes present
  // it has to wait.
  EXPECT_EQ(Kind::Incomplete, Decode("\x1b[M !").kind);
}

}  // namespace
}  // namespace dovrelt

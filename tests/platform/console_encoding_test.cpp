// The console's encodings: which one a locale names, and an answer taken
// whole or refused, never changed.
#include "platform/console_encoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dovrelt {
namespace {

// The encoding comes from the part after the dot. The rows show that letter case, a hyphen in
// place of an underscore and an "@" suffix make no difference: "ja_JP.shift-jis" and
// "ja_JP.SJIS@euro" both give Shift-JIS. A character set that is not one of the Shift-JIS names,
// such as eucJP, falls back to UTF-8.
TEST(StreamEncoding, TheLocaleNamesIt) {
  struct Case {
    const char* locale;
    StreamEncoding encoding;
  } const cases[] = {
      {"ja_JP.SJIS", StreamEncoding::ShiftJis},      {"ja_JP.sjis", StreamEncoding::ShiftJis},
      {"ja_JP.Shift_JIS", StreamEncoding::ShiftJis}, {"ja_JP.shift-jis", StreamEncoding::ShiftJis},
      {"ja_JP.CP932", StreamEncoding::ShiftJis},     {"ja_JP.Windows-31J", StreamEncoding::ShiftJis},
      {"ja_JP.PCK", StreamEncoding::ShiftJis},       {"ja_JP.SJIS@euro", StreamEncoding::ShiftJis},
      {"ja_JP.UTF-8", StreamEncoding::Utf8},         {"C.UTF-8", StreamEncoding::Utf8},
      {"ja_JP.eucJP", StreamEncoding::Utf8},         {"C", StreamEncoding::Utf8},
      {"POSIX", StreamEncoding::Utf8},               {"", StreamEncoding::Utf8},
      {"SJIS", StreamEncoding::Utf8},  // no character set part
  };
  for (const Case& c : cases) EXPECT_EQ(c.encoding, StreamEncodingOfLocale(c.locale)) << c.locale;
}

// What was typed, in which encoding; the Shift-JIS taken, or the refusal.
TEST(AnswerToShiftJis, TakenWholeOrRefused) {
  struct Case {
    StreamEncoding encoding;
    // Raw bytes as they arrive, often not valid text, so they are passed on with an explicit
    // length.
    std::string typed;
    std::string taken;    // Shift-JIS, when taken
    // Empty means the answer must be taken, so this field also decides the expected return value.
    // Positions count bytes from 1 and point at the start of the bad sequence: in "ab\xe8\xa1"
    // that is byte 3.
    std::string refusal;  // when refused
  } const cases[] = {
      {StreamEncoding::Utf8, "out", "out", ""},
      {StreamEncoding::Utf8, "表", "\x95\x5c", ""},
      {StreamEncoding::Utf8, "ｱ", "\xb1", ""},  // half-width katakana
      {StreamEncoding::Utf8, "", "", ""},
      {StreamEncoding::Utf8, "\x95\x5c", "", "byte 0x95 (byte 1 of the answer) is not UTF-8"},
      {StreamEncoding::Utf8, "ab\xe8\xa1", "", "byte 0xE8 (byte 3 of the answer) is not UTF-8"},     // cut short
      {StreamEncoding::Utf8, "\xc0\xaf", "", "byte 0xC0 (byte 1 of the answer) is not UTF-8"},      // overlong "/"
      {StreamEncoding::Utf8, "\xe0\x80\xaf", "", "byte 0xE0 (byte 1 of the answer) is not UTF-8"},  // overlong
      {StreamEncoding::Utf8, "\xed\xa0\x80", "", "byte 0xED (byte 1 of the answer) is not UTF-8"},  // surrogate
      {StreamEncoding::Utf8, "\xf4\x90\x80\x80", "", "byte 0xF4 (byte 1 of the answer) is not UTF-8"},
      {StreamEncoding::Utf8, "x\xff", "", "byte 0xFF (byte 2 of the answer) is not UTF-8"},
      {StreamEncoding::Utf8, "x\xf0\x9f\x98\x80", "", "U+1F600 (byte 2 of the answer) has no Shift-JIS form"},
      {StreamEncoding::ShiftJis, "\x95\x5c", "\x95\x5c", ""},
      {StreamEncoding::ShiftJis, "\xb1z", "\xb1z", ""},
      {StreamEncoding::ShiftJis, "a\x95", "", "byte 0x95 (byte 2 of the answer) is not Shift-JIS"},  // no second byte
      {StreamEncoding::ShiftJis, "\x95/", "", "byte 0x95 (byte 1 of the answer) is not Shift-JIS"},  // no second byte
      {StreamEncoding::ShiftJis, "\x80", "", "byte 0x80 (byte 1 of the answer) is not Shift-JIS"},
      {StreamEncoding::ShiftJis, "\xa0", "", "byte 0xA0 (byte 1 of the answer) is not Shift-JIS"},
      {StreamEncoding::ShiftJis, "\xfd", "", "byte 0xFD (byte 1 of the answer) is not Shift-JIS"},
  };
  // One object serves every row and both encodings, so a refused answer must leave nothing behind
  // that changes the next one.
  ConsoleEncoding encoding;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Starting with text shows that a taken answer is appended and does not replace what is there.
    std::string out = "kept";
    std::string refusal;
    const bool taken = encoding.AnswerToShiftJis(c.encoding, c.typed.data(), c.typed.size(), out, refusal);
    EXPECT_EQ(c.refusal.empty(), taken);
    EXPECT_EQ(c.refusal, refusal);
    // For a refused row `taken` is empty, so the output must still be exactly "kept". With
    // "ab\xe8\xa1" the valid "ab" before the bad byte must not have been appended either.
    EXPECT_EQ("kept" + c.taken, out);
  }
}

}  // namespace
}  // namespace dovrelt

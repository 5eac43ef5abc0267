#include "platform/shift_jis_path.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace dovrelt {
namespace {

// "表示" in Shift-JIS: the second byte of "表" is 0x5C, the backslash.
const std::string kHyoujiShiftJis = "\x95\x5c\x8e\xa6";
const std::string kHyoujiUtf8 = "\xe8\xa1\xa8\xe7\xa4\xba";

TEST(ShiftJisPath, ConvertsBothWays) {
  std::string utf8;
  ASSERT_EQ(0, ShiftJisToUtf8(kHyoujiShiftJis + ".txt", utf8));
  EXPECT_EQ(kHyoujiUtf8 + ".txt", utf8);
  std::string back;
  ASSERT_EQ(0, Utf8ToShiftJis(utf8, back));
  EXPECT_EQ(kHyoujiShiftJis + ".txt", back);
}

TEST(ShiftJisPath, RefusesWhatTheOtherSideCannotHold) {
  std::string out;
  EXPECT_EQ(EILSEQ, ShiftJisToUtf8("abc\x95", out));          // a lead byte without its second byte
  EXPECT_EQ(EILSEQ, Utf8ToShiftJis("\xf0\x9f\x98\x80", out));  // an emoji has no Shift-JIS code
}

TEST(ShiftJisPath, SeparatorsInsideDoubleByteCharactersDoNotSplit) {
  std::vector<std::string> parts;
  ForEachPathComponent("r:\\data/" + kHyoujiShiftJis + "\\\\x.txt\\", [&](std::string_view part) {
    parts.emplace_back(part);
  });
  EXPECT_EQ((std::vector<std::string>{"r:", "data", kHyoujiShiftJis, "x.txt"}), parts);
}

TEST(ShiftJisPath, CaseBlindComparisonLeavesSecondBytesAlone) {
  EXPECT_TRUE(EqualIgnoringCaseShiftJis("/Tmp/DATA.txt", "/tmp/data.TXT"));
  // "ア" is 0x83 0x41 and "ヂ" is 0x83 0x61: their second bytes look like
  // 'A' and 'a' but the characters differ.
  EXPECT_FALSE(EqualIgnoringCaseShiftJis("\x83\x41", "\x83\x61"));
  EXPECT_FALSE(EqualIgnoringCaseShiftJis("abc", "abcd"));
  // The same for a lead byte of the extension rows (0xFA).
  EXPECT_FALSE(EqualIgnoringCaseShiftJis("\xFA\x41", "\xFA\x61"));
}

}  // namespace
}  // namespace dovrelt

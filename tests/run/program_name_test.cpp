// The program name from the executable's path, and the message caption.
#include "run/program_name.hpp"

#include <gtest/gtest.h>

namespace dovrelt {
namespace {

TEST(ProgramName, FromPath) {
  const std::string longName(300, 'n');
  // 259 ASCII bytes and then a double-byte character: the 260-byte limit
  // falls inside it, so it is left out whole.
  const std::string straddling = std::string(259, 'm') + "\x95\x5C" + "z";
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"C:\\DOVRELT\\Dovrelt.exe", "Dovrelt"},
      {"/usr/local/bin/dovrelt", "dovrelt"},
      {"./build/my.probe.bin", "my.probe"},  // cut at the last dot only
      {"/opt/v1.2/dovrelt", "dovrelt"},      // a dot in a folder is no extension
      {"d:prog.exe", "prog"},
      {"dovrelt", "dovrelt"},
      {"/tmp/dir/", ""},
      {".hidden", ""},
      // 表 is 0x95 0x5C: its second byte is not a separator.
      {"C:\\\x95\x5C\x8E\xA6.exe", "\x95\x5C\x8E\xA6"},
      {"/x/\x95\x5C" "a.b", "\x95\x5C" "a"},
      {"/x/" + longName, std::string(260, 'n')},
      {"/x/" + straddling, std::string(259, 'm')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, ProgramNameFromPath(c.path)) << c.path;
}

TEST(ProgramName, CaptionIsTheNameWithExeInCapitals) {
  SetProgramName(ProgramNameFromPath("/bin/conv.tool.run"));
  EXPECT_EQ("conv.tool", ProgramName());
  EXPECT_EQ("conv.tool.EXE", MessageCaption());
  SetProgramName("");
}

}  // namespace
}  // namespace dovrelt

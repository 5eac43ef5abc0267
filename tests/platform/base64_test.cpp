// Base64 against the test vectors of RFC 4648, and bytes of every value.
#include "platform/posix/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dovrelt {
namespace {

TEST(Base64, TheVectorsOfRfc4648) {
  struct Case {
    const char* expected;
    const char* bytes;
  };
  const Case cases[] = {
      {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    AppendBase64(c.bytes, out);
    EXPECT_EQ(std::string("<") + c.expected, out) << c.bytes;
  }
}

TEST(Base64, HighBytesAndTheLastDigits) {
  std::string out;
  AppendBase64(std::string("\xff\xfe\xfd\x00\x3e\x3f", 6), out);
  EXPECT_EQ("//79AD4/", out);
}

}  // namespace
}  // namespace dovrelt

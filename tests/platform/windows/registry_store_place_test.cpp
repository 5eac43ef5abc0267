// The registry store's place is the platform state's: one reset forgets it
// and the next use works it out from the environment; a write converts the
// key, the names and the texts in its fixed buffers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/platform_state.hpp"
#include "platform/user_store.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::ScopedEnvironment;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The fixture's reset, after the test, works the place out from the test
// program's environment again.
class RegistryStorePlaceTest : public testing_support::FreshState {
 protected:
  RegistryStorePlaceTest() { Delete(); }
  ~RegistryStorePlaceTest() override { Delete(); }
  void Delete() {
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(first_).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(second_).c_str());
  }

  const std::string base_ = "Software\\DovreltTest\\Place" + std::to_string(GetCurrentProcessId());
  const std::string first_ = base_ + "\\first";
  const std::string second_ = base_ + "\\second";
};

TEST_F(RegistryStorePlaceTest, TheResetForgetsThePlace) {
  {
    ScopedEnvironment record("DOVRELT_ERROR_RECORD", first_);
    ResetPlatformState();
    EXPECT_FALSE(CurrentPlatformState().userStore.prepared);
    EXPECT_EQ("HKEY_CURRENT_USER\\" + first_, UserStorePath());
    EXPECT_TRUE(CurrentPlatformState().userStore.prepared);
    ScopedEnvironment next("DOVRELT_ERROR_RECORD", second_);
    // Within a run, the place stays.
    EXPECT_EQ("HKEY_CURRENT_USER\\" + first_, UserStorePath());
    ResetPlatformState();
    EXPECT_EQ("HKEY_CURRENT_USER\\" + second_, UserStorePath());
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(base_).c_str());
}

TEST_F(RegistryStorePlaceTest, AWriteConvertsInItsOwnBuffers) {
  ScopedEnvironment record("DOVRELT_ERROR_RECORD", first_);
  ResetPlatformState();
  const std::string module = "\xe5\xa4\x89\xe6\x8f\x9b.cpp";  // 変換.cpp in UTF-8
  const std::string longText(3000, 'x');
  const StoreValue values[] = {TextValue("MODL", module), DwordValue("LINE", 284), TextValue("LONG", longText)};
  ASSERT_TRUE(WriteUserStoreValues(values, 3));
  std::string text;
  ASSERT_EQ(StoreRead::Ok, ReadStoreText(UserStorePath(), "MODL", &text));
  EXPECT_EQ(module, text);
  ASSERT_EQ(StoreRead::Ok, ReadStoreText(UserStorePath(), "LONG", &text));
  EXPECT_EQ(longText, text);
  uint64_t number = 0;
  ASSERT_EQ(StoreRead::Ok, ReadStoreNumber(UserStorePath(), "LINE", &number));
  EXPECT_EQ(284u, number);
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(base_).c_str());
}

}  // namespace
}  // namespace dovrelt

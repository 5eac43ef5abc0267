// Finding error texts through the message library: which setting wins, the
// folder limit, the lookup contract and the unloading.
#include "platform/message_library.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/scratch_folder.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

std::string FixturePath(const char* name) { return std::string(DOVRELT_BINARY_DIR) + "/" + name + ".so"; }

class MessageLibraryTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so a build without the fixture reports
  // skipped tests instead of failed ones.
  void SetUp() override {
    if (!std::filesystem::exists(FixturePath("fixture_messages")))
      GTEST_SKIP() << "fixture library not built: " << FixturePath("fixture_messages");
  }

  // A folder holding a copy of `fixture` as the message library; returns the
  // folder text with its trailing separator.
  std::string InstallFolder(const std::string& name, const char* fixture) {
    std::filesystem::path dir = folder_.path() / name;
    std::filesystem::create_directories(dir);
    // A null fixture leaves the folder without a library, which the "empty" folder below relies
    // on.
    if (fixture)
      std::filesystem::copy_file(FixturePath(fixture), dir / kMessageLibraryFileName,
                                 std::filesystem::copy_options::overwrite_existing);
    // The separator matters twice: the tests append the library's file name directly to this text,
    // and it counts towards the folder limit.
    return dir.string() + "/";
  }

  // A second call with the same name replaces the file, so the case loop below can reuse "machine"
  // for each body.
  std::string Settings(const std::string& name, const std::string& body) {
    std::string path = folder_ / name;
    WriteFileBytes(path, body);
    return path;
  }
  // Gives one settings line: name, type and quoted value, such as RuntimeFolder sz "/tmp/a/".
  static std::string FolderSetting(const std::string& folder) { return "RuntimeFolder sz \"" + folder + "\"\n"; }

  ScratchFolder folder_;
  // Points at a folder that is not created, so that configuration of whoever runs the tests stays
  // out of the results.
  ScopedEnvironment xdg_{"XDG_CONFIG_HOME", folder_ / "nowhere"};
};

// Each refused machine folder is paired with a good user folder, so the expected answer b shows
// both that the machine's library was passed over and that the search went on to the user's
// setting.
TEST_F(MessageLibraryTest, MachineSettingFirstThenUser) {
  const std::string a = InstallFolder("a", "fixture_messages");
  const std::string b = InstallFolder("b", "fixture_messages");
  const std::string empty = InstallFolder("empty", nullptr);
  const std::string noRoutine = InstallFolder("noroutine", "fixture_without_lookup");
  const std::string user = Settings("user", FolderSetting(b));
  // Libraries that someone else could have put or changed there.
  const std::string sharedFile = InstallFolder("sharedfile", "fixture_messages");
  // Here only the file's mode is loosened, and below only the folder's, so each of the two cases
  // has a single reason for refusal.
  std::filesystem::permissions(sharedFile + kMessageLibraryFileName, std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  const std::string sharedFolder = InstallFolder("sharedfolder", "fixture_messages");
  std::filesystem::permissions(sharedFolder, std::filesystem::perms::group_write, std::filesystem::perm_options::add);
  // Leads to the same library as a, which leaves the missing leading slash as the only reason to
  // refuse it.
  const std::string relative = std::filesystem::relative(a, std::filesystem::current_path()).string() + "/";
  struct Case {
    const char* what;
    std::optional<std::string> machineBody;
    bool withUser;
    std::string expected;  // folder whose library answered, "" for none
  } cases[] = {
      {"machine wins", FolderSetting(a), true, a},
      {"machine only", FolderSetting(a), false, a},
      {"no machine file", std::nullopt, true, b},
      {"no library in the machine folder", FolderSetting(empty), true, b},
      {"machine library lacks the routine", FolderSetting(noRoutine), true, b},
      {"machine value is a number", "RuntimeFolder dword 5\n", true, b},
      {"machine file without the value", "Other sz \"" + a + "\"\n", true, b},
      {"machine library writable by others", FolderSetting(sharedFile), true, b},
      {"machine folder writable by its group", FolderSetting(sharedFolder), true, b},
      {"machine folder not absolute", FolderSetting(relative), true, b},
      {"nothing anywhere", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file "absent" is not created by the test, so naming it stands for a machine without
    // settings.
    ScopedEnvironment machine("DOVRELT_MACHINE_ENVIRONMENT",
                              c.machineBody ? Settings("machine", *c.machineBody) : folder_ / "absent");
    ScopedEnvironment userEnv("DOVRELT_USER_ENVIRONMENT", c.withUser ? user : folder_ / "absent");
    char buffer[kConsoleMessageSize];
    // Both a and b hold the same fixture, so an ordinary text could not tell them apart; the path
    // in the answer does.
    bool found = FindErrorText(901, buffer, sizeof buffer);  // 901: the library names its file
    EXPECT_EQ(!c.expected.empty(), found);
    if (found) {
      EXPECT_EQ(c.expected + kMessageLibraryFileName, std::string(buffer));
    }
  }
}

TEST_F(MessageLibraryTest, FolderTextOfAtMost247Bytes) {
  // Folders of exactly 247 and 248 bytes, each with its trailing separator.
  const size_t base = folder_.path().string().size() + 1;
  // base counts the scratch path and the slash after it. With a scratch path of 20 bytes base is
  // 21, so 225 letters and the closing separator give 21 + 225 + 1 = 247; the next folder has one
  // letter more and reaches 248. The subtraction is unsigned, so a base above 246 would wrap
  // round.
  const std::string fits = InstallFolder(std::string(kRuntimeFolderLimit - base - 1, 'p'), "fixture_messages");
  const std::string over = InstallFolder(std::string(kRuntimeFolderLimit - base, 'q'), "fixture_messages");
  // The sizes are written out as numbers, so changing kRuntimeFolderLimit fails here instead of
  // quietly moving the tested boundary.
  ASSERT_EQ(247u, fits.size());
  ASSERT_EQ(248u, over.size());
  // Without a user setting nothing can stand in for a refused machine folder, so the result
  // depends on the folder's length alone.
  ScopedEnvironment userEnv("DOVRELT_USER_ENVIRONMENT", folder_ / "absent");
  char buffer[kConsoleMessageSize];
  {
    ScopedEnvironment machine("DOVRELT_MACHINE_ENVIRONMENT", Settings("fits", FolderSetting(fits)));
    EXPECT_TRUE(FindErrorText(63, buffer, sizeof buffer));
  }
  {
    ScopedEnvironment machine("DOVRELT_MACHINE_ENVIRONMENT", Settings("over", FolderSetting(over)));
    EXPECT_FALSE(FindErrorText(63, buffer, sizeof buffer));
  }
}

TEST_F(MessageLibraryTest, LookupContract) {
  const std::string a = InstallFolder("a", "fixture_messages");
  ScopedEnvironment machine("DOVRELT_MACHINE_ENVIRONMENT", Settings("machine", FolderSetting(a)));
  ScopedEnvironment userEnv("DOVRELT_USER_ENVIRONMENT", folder_ / "absent");
  char buffer[kConsoleMessageSize];

  // The fixture only answers when handed its own handle, and names the buffer size.
  ASSERT_TRUE(FindErrorText(900, buffer, kConsoleMessageSize));
  // The size reaches the library as the caller gave it: 260 for the console and 256 for the
  // message box, not the real size of the array in the second call.
  EXPECT_STREQ("size=260", buffer);
  ASSERT_TRUE(FindErrorText(900, buffer, kMessageBoxMessageSize));
  EXPECT_STREQ("size=256", buffer);

  ASSERT_TRUE(FindErrorText(error_code::kFileNotFound, buffer, sizeof buffer));
  // Shift-JIS bytes, ten longer than the installed library's text for the same code in the test
  // below, so the two libraries cannot be mistaken for each other.
  EXPECT_STREQ("\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9"
               "\x82\xF1\x81\x69\x8E\x8E\x8C\xB1\x97\x70\x81\x6A",
               buffer);

  // A code the library does not know: no text, and the buffer says so too.
  std::memset(buffer, 'z', sizeof buffer);
  // The buffer was filled with 'z' first, so the zero checked next can only have been written
  // during this call.
  EXPECT_FALSE(FindErrorText(5, buffer, sizeof buffer));
  EXPECT_EQ('\0', buffer[0]);

  // A library that fills the buffer to the last byte still leaves a text.
  ASSERT_TRUE(FindErrorText(902, buffer, 16));
  // Of the 16 bytes, 15 hold text and the last holds the terminator, without which strlen would
  // run past the given size.
  EXPECT_EQ(15u, std::strlen(buffer));

  // Loaded for the lookup only.
  const std::string library = a + kMessageLibraryFileName;
  // RTLD_NOLOAD returns a handle only for a library that is already loaded. Null therefore shows
  // that the lookups above, failed one included, each gave back their handle.
  EXPECT_EQ(nullptr, ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(MessageLibraryTest, TheInstalledLibraryHasATextForEveryCodeOnTheProgramsRoad) {
  // SetUp looks only for the fixture; the installed library is a separate file and needs its own
  // check.
  if (!std::filesystem::exists(std::string(DOVRELT_BINARY_DIR) + "/dovrelt-messages.so"))
    GTEST_SKIP() << "dovrelt-messages.so not built";
  std::filesystem::path dir = folder_.path() / "installed";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(DOVRELT_BINARY_DIR) + "/dovrelt-messages.so", dir / kMessageLibraryFileName);
  ScopedEnvironment machine("DOVRELT_MACHINE_ENVIRONMENT", Settings("machine", FolderSetting(dir.string() + "/")));
  ScopedEnvironment userEnv("DOVRELT_USER_ENVIRONMENT", folder_ / "absent");
  char buffer[kConsoleMessageSize];
  // Success alone is not enough: an empty text fails too, and the code is printed to show which
  // entry is missing.
  for (uint16_t code :
       {error_code::kBadArgument, error_code::kOverflow, error_code::kOutOfMemory, error_code::kSubscriptOutOfRange, error_code::kArrayCreatedTwice, error_code::kDivisionByZero, error_code::kStringTargetMismatch, error_code::kStringTooLong, error_code::kStringStackFull, error_code::kInternalFailure, error_code::kBadFileNumber, error_code::kBadFileMode, error_code::kFileAlreadyOpen, error_code::kReadPastEnd, error_code::kBadFileName, error_code::kFileNotOpen, error_code::kBadInputField, error_code::kFileNotFound, error_code::kTooManyFiles, error_code::kStringSpaceFull, error_code::kStringBufferUnavailable, error_code::kNoConsoleWindow})
    EXPECT_TRUE(FindErrorText(code, buffer, sizeof buffer) && buffer[0] != '\0') << code;
  ASSERT_TRUE(FindErrorText(error_code::kFileNotFound, buffer, sizeof buffer));
  EXPECT_STREQ("\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
               buffer);  // ファイルが見つかりません
  // Cut to a small buffer, whole characters only: 5 bytes of room hold two.
  ASSERT_TRUE(FindErrorText(error_code::kFileNotFound, buffer, 6));
  // A size of 6 leaves 5 bytes beside the terminator. The characters take two bytes each, so two
  // fill 4 bytes, and the fifth stays unused because it could hold only half of the third
  // character.
  EXPECT_STREQ("\x83\x74\x83\x40", buffer);
  EXPECT_FALSE(FindErrorText(4, buffer, sizeof buffer));
}

}  // namespace
}  // namespace dovrelt

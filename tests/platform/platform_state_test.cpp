// The platform layer's run state: one reset gives the next run the
// platform's own file system and a drive table and store place read afresh.
#include "platform/platform_state.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/drive_table.hpp"
#include "platform/file_system.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "platform/user_store.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::ScopedEnvironment;

// A file system that is only ever compared by address.
class UnusedFiles final : public FileSystem {
 public:
  int FullPath(std::string_view, FullName&) override { return ENOSYS; }
  int Open(const FullName&, FileAccess, FileSharing, FileCreation, FileHandle&) override { return ENOSYS; }
  int Read(FileHandle, void*, size_t, size_t&) override { return ENOSYS; }
  int Write(FileHandle, const void*, size_t, size_t&) override { return ENOSYS; }
  int Seek(FileHandle, uint64_t) override { return ENOSYS; }
  int Size(FileHandle, uint64_t&) override { return ENOSYS; }
  int Close(FileHandle) override { return ENOSYS; }
  int Probe(const FullName&) override { return ENOSYS; }
  int Delete(const FullName&) override { return ENOSYS; }
};

// The fixture's reset, after the test, reads the environment of the test
// program again.
class PlatformStateTest : public testing_support::FreshState {};

TEST_F(PlatformStateTest, TheResetForgetsWhatTheLastRunLeft) {
  UnusedFiles files;
  {
    ScopedEnvironment drives("DOVRELT_DRIVES", std::string("r:/first"));
    ScopedEnvironment record("DOVRELT_ERROR_RECORD", std::string("/nowhere/first-record"));
    ResetPlatformState();
    EXPECT_EQ("/first", DriveDirectory('r').value_or("?"));
    EXPECT_EQ("/nowhere/first-record", UserStorePath());
    SetFileSystem(&files);

    ScopedEnvironment nextDrives("DOVRELT_DRIVES", std::string("r:/second"));
    ScopedEnvironment nextRecord("DOVRELT_ERROR_RECORD", std::string("/nowhere/second-record"));
    // Within a run, what was read stays.
    EXPECT_EQ("/first", DriveDirectory('r').value_or("?"));
    EXPECT_EQ("/nowhere/first-record", UserStorePath());
    EXPECT_EQ(&files, &CurrentFileSystem());

    ResetPlatformState();
    EXPECT_EQ(&PosixFileSystem(), &CurrentFileSystem());
    EXPECT_EQ("/second", DriveDirectory('r').value_or("?"));
    EXPECT_EQ("/nowhere/second-record", UserStorePath());
  }
}

}  // namespace
}  // namespace dovrelt

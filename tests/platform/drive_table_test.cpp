/*
 * Checks how drive letters are turned into directories, from entries in the DOVRELT_DRIVES
 * variable and in the file "dovrelt/drives" under XDG_CONFIG_HOME. Each test sets up one or both
 * sources, calls ReloadDriveTable and then asks DriveDirectory for single letters. The table is
 * kept between lookups, so a change to a source shows only after the next reload.
 */
#include "platform/posix/drive_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// The fixture's reset forgets the table; each test reads it again.
class DriveTableTest : public FreshState {
 protected:
  DriveTableTest() { std::filesystem::create_directories(config_.path() / "dovrelt"); }

  void WriteTable(const std::string& text) { WriteFileBytes(config_ / "dovrelt/drives", text); }

  ScratchFolder config_;
  // Members are built in the order they are declared, so config_ has to stay above this line,
  // which takes its path.
  ScopedEnvironment xdg_{"XDG_CONFIG_HOME", config_.path().string()};
  ScopedEnvironment home_{"HOME", std::string("/home/someone")};
  ScopedEnvironment drives_{"DOVRELT_DRIVES", std::nullopt};
};

TEST_F(DriveTableTest, ReadsTheUserFile) {
  // The padding after "/media/cdrom" must go, "S" must answer to 's', and "~" must become the HOME
  // set by the fixture.
  WriteTable("# my drives\n\nr: /media/cdrom  \nS:~/gsi\nnot an entry\nt:\nv:/\n");
  ReloadDriveTable();
  EXPECT_EQ(config_ / "dovrelt/drives", DriveTableFilePath());
  EXPECT_EQ("/media/cdrom", DriveDirectory('r').value_or("?"));
  EXPECT_EQ("/media/cdrom", DriveDirectory('R').value_or("?"));
  EXPECT_EQ("/home/someone/gsi", DriveDirectory('s').value_or("?"));
  EXPECT_FALSE(DriveDirectory('t'));  // no directory
  EXPECT_EQ("/", DriveDirectory('v').value_or("?"));  // a one-character directory
  EXPECT_FALSE(DriveDirectory('q'));  // no entry
  EXPECT_FALSE(DriveDirectory('1'));
}

TEST_F(DriveTableTest, TheEnvironmentComesFirst) {
  WriteTable("r:/from/file\ns:/also/file\n");
  // Entries are split by ';' here and by line ends in the file. The sources merge letter by
  // letter: r is in both and the variable wins, while s is still found in the file.
  ScopedEnvironment drives("DOVRELT_DRIVES", std::string("r:/from/env;u: relative/dir"));
  ReloadDriveTable();
  EXPECT_EQ("/from/env", DriveDirectory('r').value_or("?"));
  EXPECT_EQ("/also/file", DriveDirectory('s').value_or("?"));
  EXPECT_EQ("relative/dir", DriveDirectory('u').value_or("?"));
}

TEST_F(DriveTableTest, IsReadOnceUntilReloaded) {
  WriteTable("r:/first\n");
  ReloadDriveTable();
  EXPECT_EQ("/first", DriveDirectory('r').value_or("?"));
  WriteTable("r:/second\n");
  EXPECT_EQ("/first", DriveDirectory('r').value_or("?"));
  ReloadDriveTable();
  EXPECT_EQ("/second", DriveDirectory('r').value_or("?"));
}

}  // namespace
}  // namespace dovrelt

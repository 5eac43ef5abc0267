// Channels on the POSIX file system: drive letters and numbers through the
// drive table, a file open under another name (a hard link, a symbolic
// link), a create the backend undoes itself, the system's own full disk
// (/dev/full, a file size limit), and errno values through the table of
// Windows numbers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/output_target.hpp"
#include "io/picture_statement.hpp"
#include "io/print_items.hpp"
#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "support/system_call_override.hpp"
#include "values/error_codes.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

constexpr OpenMode kInput = OpenMode::SequentialInput;
constexpr OpenMode kNew = OpenMode::NewOutput;

// The fixture's reset forgets the drive table, and the first lookup reads it
// again, with the environment below.
class PosixChannelTest : public FreshState {
 protected:
  PosixChannelTest() {
    std::filesystem::create_directories(root_ + "/d");
    WriteFileBytes(root_ + "/in.txt", "data\r\n");
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  ScratchFolder scratch_;
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
  ScopedEnvironment drives_{"DOVRELT_DRIVES", "d:" + root_ + "/d;r:" + root_};
  ScopedEnvironment config_{"XDG_CONFIG_HOME", root_};
};

TEST_F(PosixChannelTest, ALetterWithoutADirectoryIsADriveNotReady) {
  EXPECT_RAISES(error_code::kDriveNotReady, 0x2008, OpenChannel("q:\\zumei.csv", kInput, ShareDefault, 1, std::nullopt));
  EXPECT_EQ(nullptr, BoundSlot(1));
  EXPECT_RAISES(error_code::kFileNotFound, 0x8603, DeleteNamedFile("q:\\x"));
}

DIR* UnlistableFolder(const char*) {
  errno = EACCES;
  return nullptr;
}

// A missing file is not found even where its folder cannot be listed for a
// spelling of another letter case: the open's own error is the one reported.
TEST_F(PosixChannelTest, AMissingFileInAFolderThatCannotBeListedIsNotFound) {
  testing_support::SystemCallOverride seam;
  seam.calls().opendir = &UnlistableFolder;
  EXPECT_RAISES(error_code::kFileNotFound, 0x2008, OpenChannel("d\\zumei.csv", kInput, ShareDefault, 1, std::nullopt));
  EXPECT_EQ(static_cast<uint32_t>(ENOENT), LastApiError());
  EXPECT_EQ(nullptr, BoundSlot(1));
}

// A directory is a bad file name here; Windows refuses to open one as a
// file with access denied, and the channels pass on what the system says.
TEST_F(PosixChannelTest, ADirectoryIsABadFileName) {
  EXPECT_RAISES(error_code::kBadFileName, 0x2008, OpenChannel("d", kInput, ShareDefault, 1, std::nullopt));
  EXPECT_EQ(nullptr, BoundSlot(1));
}

TEST_F(PosixChannelTest, DriveNumbersAndLetters) {
  OpenChannel("3:\\x.txt", kNew, ShareDefault, 1, std::nullopt);
  EXPECT_EQ(root_ + "/d/x.txt", std::string(BoundSlot(1)->fullPath));
  OpenChannel("r:in.txt", kInput, ShareDefault, 2, std::nullopt);
  EXPECT_EQ(root_ + "/in.txt", std::string(BoundSlot(2)->fullPath));
  // A digit followed by something else is no drive number: the name stays.
  OpenChannel("1a:x", kNew, ShareDefault, 3, std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/1a:x"));
  // Parentheses are part of a text file's name.
  OpenChannel("list(1).txt", kNew, ShareDefault, 4, std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/list(1).txt"));
}

TEST_F(PosixChannelTest, AnOpenFileIsKeptUnderEverySpellingOfItsName) {
  WriteFileBytes(Path("data.txt"), "x");
  std::filesystem::create_hard_link(Path("data.txt"), Path("alias.txt"));
  std::filesystem::create_directory_symlink(root_, Path("link"));
  OpenChannel("data.txt", kInput, ShareDefault, 1, std::nullopt);
  // Names that differ as text but are the open file.
  EXPECT_RAISES(error_code::kAccessDenied, 0x8605, DeleteNamedFile("alias.txt"));
  EXPECT_RAISES(error_code::kAccessDenied, 0x8605, DeleteNamedFile("link\\data.txt"));
  // A NUL byte would end the name inside the system call.
  const std::string_view withNul("data.txt\0x", 10);
  EXPECT_RAISES(error_code::kFileNotFound, 0x8603, DeleteNamedFile(withNul));
  EXPECT_RAISES(error_code::kBadFileName, 0x2008, OpenChannel(withNul, kInput, ShareDefault, 2, std::nullopt));
  EXPECT_EQ(nullptr, BoundSlot(2));
  EXPECT_EQ("x", ReadFileBytes(Path("data.txt")));
  CloseChannels({1});
  DeleteNamedFile("alias.txt");
  EXPECT_FALSE(std::filesystem::exists(Path("alias.txt")));
  EXPECT_TRUE(std::filesystem::exists(Path("data.txt")));
}

// Seam entries that fail with EIO after a number of calls that succeed.
int g_callsBeforeFault = 0;
bool FaultNow() {
  if (g_callsBeforeFault-- > 0) return false;
  errno = EIO;
  return true;
}
int FaultyFstat(int fd, struct stat* status) { return FaultNow() ? -1 : ::fstat(fd, status); }

// The backend's own check of the file it has just created fails: the file
// goes again, and one that was there before stays.
TEST_F(PosixChannelTest, ACreateTheBackendCannotCheckIsUndone) {
  {
    testing_support::SystemCallOverride seam;
    seam.calls().fstat = &FaultyFstat;
    g_callsBeforeFault = 0;
    EXPECT_RAISES(error_code::kDiskFull, 0x2008, OpenChannel("new.txt", kNew, ShareDefault, 1, std::nullopt));
  }
  EXPECT_EQ(nullptr, BoundSlot(1));
  EXPECT_FALSE(std::filesystem::exists(Path("new.txt")));
  WriteFileBytes(Path("old.MIF"), "previous run");
  {
    testing_support::SystemCallOverride seam;
    seam.calls().fstat = &FaultyFstat;
    g_callsBeforeFault = 0;
    EXPECT_RAISES(error_code::kFileExists, 0x2008, OpenChannel("old.MIF", kNew, ShareDefault, 1, std::nullopt));
  }
  EXPECT_EQ("previous run", ReadFileBytes(Path("old.MIF")));
}

uint32_t g_observed = 0;
void Observe(uint32_t osError) { g_observed = osError; }

TEST_F(PosixChannelTest, MapOsErrorTranslatesErrnoThroughTheWindowsTable) {
  struct Case {
    int error;
    FileOperation operation;
    uint16_t code;
  };
  const Case cases[] = {
      {ENOENT, FileOperation::Other, error_code::kFileNotFound},  {ENOTDIR, FileOperation::Other, error_code::kFileNotFound},
      {EMFILE, FileOperation::Other, error_code::kTooManyFiles},  {EACCES, FileOperation::Other, error_code::kAccessDenied},
      {EPERM, FileOperation::Other, error_code::kAccessDenied},   {EBUSY, FileOperation::Other, error_code::kAccessDenied},
      {ENOMEM, FileOperation::Other, error_code::kOutOfMemory},   {ENXIO, FileOperation::Other, error_code::kDriveNotReady},
      {EROFS, FileOperation::Other, error_code::kWriteProtected},   {EIO, FileOperation::Read, error_code::kReadPastEnd},
      {EIO, FileOperation::Write, error_code::kDiskFull},     {ENOSPC, FileOperation::Write, error_code::kDiskFull},
      {EFBIG, FileOperation::Write, error_code::kDiskFull},   {EEXIST, FileOperation::Other, error_code::kFileExists},
      {EINVAL, FileOperation::Other, error_code::kBadArgument},   {EISDIR, FileOperation::Other, error_code::kBadFileName},
      {EILSEQ, FileOperation::Other, error_code::kBadFileName},  {ENAMETOOLONG, FileOperation::Other, error_code::kBadFileName},
      {ENOTSUP, FileOperation::Other, error_code::kNotSupported}, {ESPIPE, FileOperation::Other, error_code::kInternalFailure},
  };
  SetApiErrorObserver(&Observe);  // the fixture's reset takes it away
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, MapOsError(c.error, c.operation)) << "errno " << c.error;
    EXPECT_EQ(static_cast<uint32_t>(c.error), LastApiError());
    EXPECT_EQ(static_cast<uint32_t>(c.error), g_observed);
  }
  EXPECT_EQ(27, ErrorCodeForWindowsError(9999));
  EXPECT_EQ(64, ErrorCodeForWindowsError(183));
}

// ---- a full disk of the system's own -------------------------------------------------

TEST_F(PosixChannelTest, WriteToAFullDeviceRaises67) {
  OpenChannel("/dev/full", OpenMode::AppendOutput, ShareDefault, 1, std::nullopt);
  SelectFileOutput(1);
  EXPECT_RAISES(error_code::kDiskFull, 0x5502, EmitNumberItem(NumericKind::Int16, 5, ItemSeparator::EndOfStatement));
  EXPECT_RAISES(error_code::kDiskFull, 0x5703, EmitStringItem("abc", ItemSeparator::EndOfStatement));
  // The inline roads of a constant and of a one-field picture's double raise
  // at their own sites.
  SelectFileOutput(1);
  EXPECT_RAISES(error_code::kDiskFull, 0x5703, EmitPlainStringItem("abc", ItemSeparator::EndOfStatement));
  for (int i = 0; i < 2; ++i) {  // the second time with the picture kept
    BeginPicture(SelectFileOutput(1), "####.##");
    EXPECT_RAISES(error_code::kDiskFull, 0x6003,
                  EmitPictureDouble(1.5, ItemSeparator::EndOfStatement, PictureItemSite::DoubleExpression));
    EndPicture();
  }
  EXPECT_EQ(0u, BoundSlot(1)->state->position);
  // The mark cannot be written either: the closing statement says so, with
  // the number unbound all the same.
  EXPECT_RAISES(error_code::kDiskFull, 0x1E02, CloseChannels({1}));
  EXPECT_EQ(nullptr, BoundSlot(1));
}

// A file that may not grow past 100 bytes (the process's file size limit):
// items of 12 bytes each until the write fails. Runs in a child process so
// that the limit does not reach the tests.
TEST_F(PosixChannelTest, AFileThatCannotGrowKeepsEverythingWrittenBeforeIt) {
  const std::string path = Path("limited.txt");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 1;
    try {
      OpenChannel(path, OpenMode::NewOutput, ShareRead, 1, std::nullopt);
      for (int i = 0; i < 20; ++i) {
        SelectFileOutput(1);
        EmitStringItem("0123456789", ItemSeparator::EndOfStatement);
      }
    } catch (const RaisedError& e) {
      const FileState& state = *BoundSlot(1)->state;
      status = (e.code() == error_code::kDiskFull && e.location() == 0x5703 && state.position == 100 && state.size == 100) ? 0 : 2;
    }
    CloseAllChannels();
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "0123456789\r\n";
  expected += "0123";
  EXPECT_EQ(expected, ReadFileBytes(path));
}

}  // namespace
}  // namespace dovrelt

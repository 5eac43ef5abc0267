// The Windows file system backend under forced failures: the system's error
// numbers reach the program's codes through the table, and a write that the
// system takes in pieces still puts every byte in the file.
#include "platform/windows/windows_file_system.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/output_target.hpp"
#include "io/raise_sites.hpp"
#include "platform/platform_state.hpp"
#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"

namespace dovrelt {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

constexpr uint32_t kOpenFailed = 0x2008;
constexpr uint32_t kWriteLocation = 0x9004;

DWORD g_forcedError = 0;

HANDLE WINAPI FailingCreateFile(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(g_forcedError);
  return INVALID_HANDLE_VALUE;
}

BOOL WINAPI FailingWriteFile(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  SetLastError(g_forcedError);
  return FALSE;
}

// Takes one byte a call.
BOOL WINAPI BytewiseWriteFile(HANDLE handle, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  return RealWindowsFileCalls().writeFile(handle, bytes, count < 1 ? count : 1, written, overlapped);
}

// The fixture's reset, after each test, closes the channels (before the
// scratch folder goes) and gives the file calls back to the system.
class WindowsFileSystemTest : public testing_support::FreshState {
 protected:
  void Write(const std::string& text) {
    SelectFileOutput(1, 0x9001, 0x9002)
        .LayOutAndWrite(text.data(), text.size(), ItemSeparator::EndOfStatement, 0x9003, kWriteLocation);
  }
  ScratchFolder scratch_;
  std::string file_ = scratch_ / "out.txt";
};

TEST_F(WindowsFileSystemTest, RefusedOpensGiveTheCodesOfTheTable) {
  struct Case {
    DWORD error;
    uint16_t code;
  };
  const std::vector<Case> cases = {
      {ERROR_NOT_READY, 72},           // the CD drive is empty
      {ERROR_WRITE_PROTECT, 73},       // a write-protected disk
      {ERROR_TOO_MANY_OPEN_FILES, 66},
      {ERROR_INVALID_DRIVE, 72},
      {ERROR_BAD_NETPATH, 27},         // not in the table
  };
  CurrentWindowsFileCalls().createFile = &FailingCreateFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    g_forcedError = c.error;
    EXPECT_RAISES(c.code, kOpenFailed, OpenChannel(file_, OpenMode::NewOutput, 0, 1, std::nullopt));
    EXPECT_EQ(c.error, LastApiError());
    EXPECT_EQ(nullptr, BoundSlot(1));
  }
}

// The delete's own check of the name sorts the system's answer by kind:
// memory running out is error 7, anything else a missing file.
TEST_F(WindowsFileSystemTest, ADeleteWhoseCheckFailsSaysWhy) {
  struct Case {
    DWORD error;
    uint16_t code;
    uint32_t location;
  };
  const std::vector<Case> cases = {
      {ERROR_NOT_ENOUGH_MEMORY, 7, kDeleteMemory},
      {ERROR_OUTOFMEMORY, 7, kDeleteMemory},
      {ERROR_FILE_NOT_FOUND, 63, kDeleteMissing},
      {ERROR_ACCESS_DENIED, 63, kDeleteMissing},
  };
  CurrentWindowsFileCalls().createFile = &FailingCreateFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    g_forcedError = c.error;
    EXPECT_RAISES(c.code, c.location, DeleteNamedFile(file_));
  }
}

TEST_F(WindowsFileSystemTest, FullDiskWhileWritingRaises67AtTheWrite) {
  OpenChannel(file_, OpenMode::NewOutput, 0, 1, std::nullopt);
  Write("first");
  CurrentWindowsFileCalls().writeFile = &FailingWriteFile;
  g_forcedError = ERROR_DISK_FULL;
  EXPECT_RAISES(67, kWriteLocation, Write("second"));
  EXPECT_EQ(112u, LastApiError());
  CurrentWindowsFileCalls() = RealWindowsFileCalls();
  CloseAllChannels();
  EXPECT_EQ("first\r\n\x1A", ReadFileBytes(file_));
}

TEST_F(WindowsFileSystemTest, AWriteTakenInPiecesIsCompleted) {
  OpenChannel(file_, OpenMode::NewOutput, 0, 1, std::nullopt);
  CurrentWindowsFileCalls().writeFile = &BytewiseWriteFile;
  Write("hello");
  CloseAllChannels();
  EXPECT_EQ("hello\r\n\x1A", ReadFileBytes(file_));
}

// A replaced call does not outlive the run (or the test) that replaced it:
// the platform's reset gives the table back to the system, and the files
// open again.
TEST_F(WindowsFileSystemTest, ThePlatformResetGivesTheCallsBack) {
  CurrentWindowsFileCalls().createFile = &FailingCreateFile;
  CurrentWindowsFileCalls().writeFile = &FailingWriteFile;
  ResetPlatformState();
  EXPECT_EQ(RealWindowsFileCalls().createFile, CurrentWindowsFileCalls().createFile);
  EXPECT_EQ(RealWindowsFileCalls().writeFile, CurrentWindowsFileCalls().writeFile);
  OpenChannel(file_, OpenMode::NewOutput, 0, 1, std::nullopt);
  Write("after");
  CloseAllChannels();
  EXPECT_EQ("after\r\n\x1A", ReadFileBytes(file_));
}

}  // namespace
}  // namespace dovrelt

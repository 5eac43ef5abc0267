// Channels on the Windows file system: sharing between processes as the
// system enforces it, the system's error numbers through the table, names
// in code page 932, and the machine's own drive letters.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "support/expect_raise.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "support/windows/build_folder.hpp"
#include "support/windows/windows_child_process.hpp"

namespace dovrelt {
namespace {

namespace fs = std::filesystem;
using testing_support::BuildFolder;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WindowsChild;
using testing_support::WriteFileBytes;

constexpr uint32_t kOpenFailed = 0x2008;
constexpr uint32_t kDeleteFailed = 0x8605;

// データ.txt as the system spells it.
constexpr wchar_t kDataName[] = L"\x30C7\x30FC\x30BF.txt";

std::string ReadWide(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture's reset, after each test, closes the channels before the
// scratch folder goes.
class WindowsChannelTest : public testing_support::FreshState {
 protected:
  std::string Path(const std::string& name) const { return (scratch_.path() / name).string(); }
  ScratchFolder scratch_;
};

// Another process holds `file` open as a new output file with the default
// sharing (others may read), as the program holds its own output files.
class HeldByAnotherProcess {
 public:
  explicit HeldByAnotherProcess(const std::string& file)
      : child_((BuildFolder() / "run_probe.exe").string(), {"input", file}) {
    // The probe writes "A" and a line end at line 10, then waits for a line.
    for (int i = 0; i < 200 && ReadFileBytes(file) != "A\r\n"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~HeldByAnotherProcess() { Release(); }
  bool Holding(const std::string& file) const { return child_.Started() && ReadFileBytes(file) == "A\r\n"; }
  void Release() {
    if (released_) return;
    released_ = true;
    child_.WriteInput("B\r\n");
    child_.CloseInput();
    child_.Finish(20000);
  }

 private:
  WindowsChild child_;
  bool released_ = false;
};

TEST_F(WindowsChannelTest, SharingCodesHoldBetweenProcesses) {
  const std::string file = Path("held.txt");
  HeldByAnotherProcess holder(file);
  ASSERT_TRUE(holder.Holding(file));

  struct Case {
    OpenMode mode;
    uint16_t share;
    bool opens;
  };
  // The holder writes and lets others read: a reader must let it go on
  // writing, and nobody else may write.
  const std::vector<Case> cases = {
      {OpenMode::SequentialInput, ShareReadWrite, true},
      {OpenMode::SequentialInput, ShareDefault, true},  // the default for input is 3
      {OpenMode::SequentialInput, ShareRead, false},
      {OpenMode::SequentialInput, ShareNone, false},
      {OpenMode::AppendOutput, ShareRead, false},
      {OpenMode::ReplaceOutput, ShareDefault, false},
      {OpenMode::BinaryRead, ShareReadWrite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " share " << c.share);
    if (c.opens) {
      OpenChannel(file, c.mode, c.share, 1, std::nullopt);
      CloseChannels({1});
    } else {
      EXPECT_RAISES(75, kOpenFailed, OpenChannel(file, c.mode, c.share, 1, std::nullopt));
      EXPECT_EQ(32u, LastApiError());  // ERROR_SHARING_VIOLATION
    }
  }

  // Deleting it is the system's refusal too, not the open-channel check.
  EXPECT_RAISES(75, kDeleteFailed, DeleteNamedFile(file));
  EXPECT_EQ(32u, LastApiError());

  holder.Release();
  EXPECT_EQ("A\r\nB\r\n\x1A", ReadFileBytes(file));
  DeleteNamedFile(file);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(WindowsChannelTest, SystemErrorNumbersGoThroughTheTable) {
  WriteFileBytes(Path("exists.txt"), "x");
  fs::create_directories(scratch_.path() / "folder");
  struct Case {
    std::string name;
    OpenMode mode;
    uint16_t code;
    uint32_t apiError;
  };
  const std::vector<Case> cases = {
      {Path("exists.txt"), OpenMode::NewOutput, 64, 80},        // ERROR_FILE_EXISTS
      {Path("missing.txt"), OpenMode::SequentialInput, 63, 2},  // ERROR_FILE_NOT_FOUND
      {Path("no\\such\\x.txt"), OpenMode::NewOutput, 63, 3},    // ERROR_PATH_NOT_FOUND
      {Path("folder"), OpenMode::SequentialInput, 75, 5},       // ERROR_ACCESS_DENIED
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_RAISES(c.code, kOpenFailed, OpenChannel(c.name, c.mode, 0, 1, std::nullopt));
    EXPECT_EQ(c.apiError, LastApiError());
  }
  EXPECT_EQ("x", ReadFileBytes(Path("exists.txt")));
  EXPECT_RAISES(63, 0x8603, DeleteNamedFile(Path("missing.txt")));
}

TEST_F(WindowsChannelTest, NamesAreShiftJisAndDriveNumbersAreTheMachinesDrives) {
  // データ.txt in Shift-JIS; its second byte of ー is 0x5B, of タ 0x5E.
  // The bytes are put after the folder's name as they are: std::filesystem
  // would take them in the machine's ANSI code page.
  const std::string name = scratch_.path().string() + "\\\x83\x66\x81\x5B\x83\x5E.txt";
  OpenChannel(name, OpenMode::NewOutput, 0, 1, std::nullopt);
  CloseChannels({1});
  EXPECT_TRUE(fs::exists(scratch_.path() / kDataName));

  // A drive number stands for the letter 'A' + number, which the system
  // resolves as its own drive.
  const std::string& absolute = name;
  ASSERT_EQ(':', absolute[1]);
  const char letter = static_cast<char>(absolute[0] & ~0x20);
  const std::string byNumber = std::to_string(letter - 'A') + absolute.substr(1);
  OpenChannel(byNumber, OpenMode::AppendOutput, 0, 2, std::nullopt);
  CloseChannels({2});
  EXPECT_EQ("\x1A", ReadWide(scratch_.path() / kDataName));  // the old mark replaced by the new one
  // Deletion takes the name as it is: drive numbers are for opening only.
  EXPECT_RAISES(63, 0x8603, DeleteNamedFile(byNumber));
  DeleteNamedFile(name);
  EXPECT_FALSE(fs::exists(scratch_.path() / kDataName));
}

}  // namespace
}  // namespace dovrelt

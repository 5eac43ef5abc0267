#include "platform/posix/posix_file_system.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/drive_table.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "support/system_call_override.hpp"

namespace dovrelt {
namespace {

using testing_support::FreshState;
using testing_support::ReadFileBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::SystemCallOverride;
using testing_support::WriteFileBytes;

// The fixture's reset forgets the drive table: the first lookup reads it
// with the environment below.
class PosixFileSystemTest : public FreshState {
 protected:
  PosixFileSystemTest() { std::filesystem::create_directories(std::filesystem::path(root_) / "cd" / "data"); }
  ~PosixFileSystemTest() override {
    for (FileHandle h : open_) files_.Close(h);
  }

  FullName Full(const std::string& name) {
    FullName full;
    EXPECT_EQ(0, files_.FullPath(name, full)) << name;
    return full;
  }

  int Open(const std::string& name, FileAccess access, FileSharing sharing, FileCreation creation) {
    FileHandle handle = kNoFileHandle;
    int error = files_.Open(Full(name), access, sharing, creation, handle);
    if (!error) open_.push_back(handle);
    return error;
  }

  FileSystem& files_ = PosixFileSystem();
  ScratchFolder scratch_;
  std::string root_ = std::filesystem::canonical(scratch_.path()).string();
  ScopedCurrentDirectory cwd_{root_};
  ScopedEnvironment drives_{"DOVRELT_DRIVES", "r:" + root_ + "/cd;q:cd/data"};
  ScopedEnvironment config_{"XDG_CONFIG_HOME", root_};
  ScopedEnvironment home_{"HOME", std::string("/home/someone")};
  std::vector<FileHandle> open_;
};

TEST_F(PosixFileSystemTest, FullPathResolvesWindowsNames) {
  struct Case {
    std::string name;
    std::string native;
  };
  const std::vector<Case> cases = {
      {"a.txt", root_ + "/a.txt"},
      {"sub\\..\\.\\b.txt", root_ + "/b.txt"},
      {"x/y\\z", root_ + "/x/y/z"},
      {"\\tmp\\k", "/tmp/k"},
      {"r:\\zumei.csv", root_ + "/cd/zumei.csv"},
      {"R:data\\5339", root_ + "/cd/data/5339"},
      {"r:\\..\\..\\up.txt", root_ + "/cd/up.txt"},  // ".." stops at the drive's directory
      {"q:\\x.mem", root_ + "/cd/data/x.mem"},       // a relative drive directory
      {"/media/cdrom\\zumei.csv", "/media/cdrom/zumei.csv"},
      {"1a:x", root_ + "/1a:x"},
      {"~\\gsi\\zumei.csv", "/home/someone/gsi/zumei.csv"},
      {"~x", root_ + "/~x"},
      {"\x95\x5c.txt", root_ + "/\xe8\xa1\xa8.txt"},  // "表.txt"
  };
  for (const Case& c : cases) {
    FullName full = Full(c.name);
    EXPECT_EQ(c.native, full.native) << c.name;
  }
  EXPECT_EQ(root_ + "/\x95\x5c.txt", Full("\x95\x5c.txt").shiftJis);
}

TEST_F(PosixFileSystemTest, FullPathFailures) {
  FullName full;
  EXPECT_EQ(ENXIO, files_.FullPath("s:\\zumei.csv", full));  // a letter without a directory
  EXPECT_EQ(EILSEQ, files_.FullPath("bad\x95", full));
  EXPECT_EQ(EILSEQ, files_.FullPath(std::string("in.txt\0x", 8), full));  // a name the system would cut short
  EXPECT_EQ(ENAMETOOLONG, files_.FullPath("/" + std::string(260, 'n'), full));
  EXPECT_EQ(0, files_.FullPath("/" + std::string(259, 'n'), full));
}

TEST_F(PosixFileSystemTest, CreationRules) {
  WriteFileBytes(root_ + "/old.txt", "keep");
  EXPECT_EQ(EEXIST, Open("old.txt", FileAccess::Write, FileSharing::Read, FileCreation::CreateNew));
  EXPECT_EQ("keep", ReadFileBytes(root_ + "/old.txt"));
  EXPECT_EQ(ENOENT, Open("missing.txt", FileAccess::Read, FileSharing::ReadWrite, FileCreation::OpenExisting));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/missing.txt"));
  EXPECT_EQ(0, Open("old.txt", FileAccess::ReadWrite, FileSharing::ReadWrite, FileCreation::OpenOrCreate));
  EXPECT_EQ("keep", ReadFileBytes(root_ + "/old.txt"));
  EXPECT_EQ(0, Open("old.txt", FileAccess::Write, FileSharing::ReadWrite, FileCreation::TruncateOrCreate));
  EXPECT_EQ("", ReadFileBytes(root_ + "/old.txt"));
  EXPECT_EQ(0, Open("new.txt", FileAccess::Write, FileSharing::Read, FileCreation::CreateNew));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/new.txt"));
  EXPECT_EQ(EISDIR, Open("cd", FileAccess::Read, FileSharing::ReadWrite, FileCreation::OpenExisting));
  EXPECT_EQ(0, files_.Probe(Full("new.txt")));
  EXPECT_EQ(ENOENT, files_.Probe(Full("nothing.txt")));
  EXPECT_EQ(EISDIR, files_.Probe(Full("cd")));
}

TEST_F(PosixFileSystemTest, NamesAreFoundWithoutRegardToLetterCase) {
  std::filesystem::create_directories(root_ + "/CD2/DATA");
  WriteFileBytes(root_ + "/CD2/DATA/ZUMEI.CSV", "index");
  WriteFileBytes(root_ + "/exact.txt", "lower");
  WriteFileBytes(root_ + "/EXACT.txt", "upper");
  EXPECT_EQ(0, Open("cd2\\data\\zumei.csv", FileAccess::Read, FileSharing::ReadWrite, FileCreation::OpenExisting));
  EXPECT_EQ(0, files_.Probe(Full("Cd2/Data/Zumei.Csv")));
  // An existing case variant is the file, so a new file may not be made beside it...
  EXPECT_EQ(EEXIST, Open("cd2\\data\\Zumei.csv", FileAccess::Write, FileSharing::Read, FileCreation::CreateNew));
  // ...and emptying it empties the variant.
  EXPECT_EQ(0, Open("CD2\\DATA\\zumei.CSV", FileAccess::Write, FileSharing::Read, FileCreation::TruncateOrCreate));
  EXPECT_EQ("", ReadFileBytes(root_ + "/CD2/DATA/ZUMEI.CSV"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/CD2/DATA/zumei.CSV"));
  // The exact spelling wins over a variant.
  EXPECT_EQ(0, files_.Delete(Full("EXACT.txt")));
  EXPECT_EQ("lower", ReadFileBytes(root_ + "/exact.txt"));
  EXPECT_EQ(0, files_.Delete(Full("Exact.TXT")));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/exact.txt"));
  // Of several variants, the first in byte order is the file, whatever order
  // the folder lists them in (made in byte order, so that a listing in the
  // order of making or its reverse would show a different one first).
  for (const char* variant : {"VARIANT.txt", "VaRiAnT.txt", "Variant.txt", "vARIANT.txt", "variANT.txt"})
    WriteFileBytes(root_ + "/" + variant, variant);
  FileHandle variant = kNoFileHandle;
  ASSERT_EQ(0, files_.Open(Full("variant.TXT"), FileAccess::Read, FileSharing::ReadWrite,
                           FileCreation::OpenExisting, variant));
  char bytes[16] = {};
  size_t got = 0;
  EXPECT_EQ(0, files_.Read(variant, bytes, sizeof bytes, got));
  EXPECT_EQ("VARIANT.txt", std::string(bytes, got));
  files_.Close(variant);
  // A Japanese name makes a correctly named file.
  EXPECT_EQ(0, Open("\x95\x5c\x8e\xa6.mif", FileAccess::Write, FileSharing::Read, FileCreation::CreateNew));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/\xe8\xa1\xa8\xe7\xa4\xba.mif"));
}

DIR* UnlistableFolder(const char*) {
  errno = EACCES;
  return nullptr;
}

// The error is the one of the open itself, not of the search for a case
// variant that follows it: a missing file in a folder that cannot be listed
// is not found, not refused.
TEST_F(PosixFileSystemTest, AMissingFileInAFolderThatCannotBeListedIsNotFound) {
  WriteFileBytes(root_ + "/cd/data/here.txt", "x");
  SystemCallOverride seam;
  seam.calls().opendir = &UnlistableFolder;
  EXPECT_EQ(ENOENT, Open("cd/data/missing.txt", FileAccess::Read, FileSharing::ReadWrite, FileCreation::OpenExisting));
  EXPECT_EQ(ENOENT, files_.Probe(Full("cd/data/missing.txt")));
  EXPECT_EQ(0, Open("cd/data/here.txt", FileAccess::Read, FileSharing::ReadWrite, FileCreation::OpenExisting));
}

TEST_F(PosixFileSystemTest, SharingAmongThisProcessesFiles) {
  struct Case {
    FileAccess firstAccess;
    FileSharing firstSharing;
    FileAccess secondAccess;
    FileSharing secondSharing;
    int expected;
  };
  using A = FileAccess;
  using S = FileSharing;
  const Case cases[] = {
      {A::Read, S::ReadWrite, A::Read, S::ReadWrite, 0},
      {A::Write, S::Read, A::Read, S::ReadWrite, 0},       // output shared for reading
      {A::Write, S::Read, A::ReadWrite, S::Read, EBUSY},   // a second writer is not allowed
      {A::Read, S::ReadWrite, A::Write, S::Read, 0},
      {A::Read, S::Read, A::Write, S::ReadWrite, EBUSY},   // the reader refuses writers
      {A::Read, S::Read, A::Read, S::None, EBUSY},         // the new one refuses the existing reader
      {A::Read, S::None, A::Read, S::ReadWrite, EBUSY},
      {A::Write, S::Write, A::Write, S::Write, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::string name = "shared" + std::to_string(index++) + ".txt";
    WriteFileBytes(root_ + "/" + name, "x");
    ASSERT_EQ(0, Open(name, c.firstAccess, c.firstSharing, FileCreation::OpenExisting));
    // An emptying open, where the access allows it, shows that a refusal
    // leaves the file alone.
    FileCreation creation = c.secondAccess == A::Read ? FileCreation::OpenOrCreate : FileCreation::TruncateOrCreate;
    EXPECT_EQ(c.expected, Open(name, c.secondAccess, c.secondSharing, creation)) << "case " << index - 1;
    // A refused open must not have emptied the file.
    if (c.expected) {
      EXPECT_EQ("x", ReadFileBytes(root_ + "/" + name)) << "case " << index - 1;
    }
  }
}

// ---- the system-call seam ------------------------------------------------------

int g_interruptions = 0;
ssize_t InterruptedWrite(int fd, const void* bytes, size_t count) {
  if (g_interruptions > 0) {
    --g_interruptions;
    errno = EINTR;
    return -1;
  }
  return ::write(fd, bytes, count);
}

size_t g_writeRoom = 0;  // bytes the "disk" still takes
ssize_t FillingWrite(int fd, const void* bytes, size_t count) {
  if (g_writeRoom == 0) {
    errno = ENOSPC;
    return -1;
  }
  size_t n = count < g_writeRoom ? count : g_writeRoom;
  g_writeRoom -= n;
  return ::write(fd, bytes, n);
}

ssize_t SilentWrite(int, const void*, size_t) { return 0; }

// Both roads of a write: the virtual Write, and the direct call of the
// table's write that the channels' usual case makes (WriteInOneCall).
TEST_F(PosixFileSystemTest, WritesRetryInterruptionsAndReportAShortDisk) {
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "WriteInOneCall" : "Write");
    const std::string name = direct ? "direct.bin" : "out.bin";
    ASSERT_EQ(0, Open(name, FileAccess::Write, FileSharing::Read, FileCreation::CreateNew));
    FileHandle handle = open_.back();
    auto write = [&](const char* bytes, size_t& done) {
      const size_t count = std::strlen(bytes);
      return direct ? files_.WriteInOneCall(handle, bytes, count, done) : files_.Write(handle, bytes, count, done);
    };
    SystemCallOverride seam;
    size_t done = 0;

    g_interruptions = 3;
    seam.calls().write = &InterruptedWrite;
    EXPECT_EQ(0, write("abc", done));
    EXPECT_EQ(3u, done);

    // A short write is continued; the failure after it is reported with what got through.
    g_writeRoom = 2;
    seam.calls().write = &FillingWrite;
    EXPECT_EQ(ENOSPC, write("defg", done));
    EXPECT_EQ(2u, done);

    seam.calls().write = &SilentWrite;
    EXPECT_EQ(ENOSPC, write("h", done));
    EXPECT_EQ(0u, done);
    EXPECT_EQ("abcde", ReadFileBytes(root_ + "/" + name));
  }
}

ssize_t InterruptedRead(int fd, void* buffer, size_t count) {
  if (g_interruptions > 0) {
    --g_interruptions;
    errno = EINTR;
    return -1;
  }
  return ::read(fd, buffer, count);
}

TEST_F(PosixFileSystemTest, ReadsRetryInterruptions) {
  WriteFileBytes(root_ + "/in.txt", "hello");
  ASSERT_EQ(0, Open("in.txt", FileAccess::Read, FileSharing::ReadWrite, FileCreation::OpenExisting));
  SystemCallOverride seam;
  g_interruptions = 2;
  seam.calls().read = &InterruptedRead;
  char buffer[8];
  size_t done = 0;
  EXPECT_EQ(0, files_.Read(open_.back(), buffer, sizeof buffer, done));
  EXPECT_EQ("hello", std::string(buffer, done));
  EXPECT_EQ(0, files_.Read(open_.back(), buffer, sizeof buffer, done));
  EXPECT_EQ(0u, done);
}

}  // namespace
}  // namespace dovrelt

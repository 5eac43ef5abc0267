// The per-user error key file: its place, its text, merging and failure.
#include "platform/user_store.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "support/system_call_override.hpp"

namespace dovrelt {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ScopedEnvironment;
using testing_support::FreshState;
using testing_support::ScratchFolder;
using testing_support::SystemCallOverride;
using testing_support::WriteFileBytes;

// Writes values to the per-user store and reads them back, checking the exact text, the merging
// with earlier values and what survives a failed write. A new record is built in a temporary file
// and renamed over the old one, so failure tests look for both unchanged old bytes and a leftover
// temporary file. Failures come from functions put in place of system calls for one block and
// steered by globals. The store keeps its place once worked out, so a test that changes the
// environment later must call PrepareUserStore before using the store again.
const std::string kHeader =
    "# Dovrelt runtime error key (per user). Written by the runtime; every change\n"
    "# replaces the whole file. One value a line: NAME TYPE VALUE, TYPE being\n"
    "# sz (text in double quotes, UTF-8), dword (32-bit) or qword (64-bit).\n";

// The fixture's reset forgets the store's place; the first write works it
// out from the environment below.
class UserStoreTest : public FreshState {
 protected:
  // The order of these three members matters: the path is built from the folder, and the
  // environment variable is set from the path.
  ScratchFolder folder_;
  // Nothing here creates the "key" folder, so a test's first write has to make it.
  std::string path_ = folder_ / "key/error-record";
  ScopedEnvironment env_{"DOVRELT_ERROR_RECORD", path_};
};

using UserStoreLocation = FreshState;

TEST_F(UserStoreTest, WritesOneLinePerValueInAMissingFolder) {
  StoreValue values[] = {TextValue("MODL", "Dovrelt.cpp"), DwordValue("LINE", 284),
                         QwordValue("XADDR", 0xDEADBEEFull)};
  ASSERT_TRUE(WriteUserStoreValues(values, 3));
  // Names are padded to six columns and types to five, so the values line up. A dword is written
  // in decimal, a qword as 0x and sixteen hex digits, leading zeros included.
  EXPECT_EQ(kHeader +
                "MODL   sz    \"Dovrelt.cpp\"\n"
                "LINE   dword 284\n"
                "XADDR  qword 0x00000000deadbeef\n",
            ReadFileBytes(path_));
}

TEST_F(UserStoreTest, KeepsOtherValuesAndReplacesInPlace) {
  StoreValue first[] = {DwordValue("APIERR", 2), DwordValue("CODE", 53), TextValue("TIME", "old")};
  ASSERT_TRUE(WriteUserStoreValues(first, 3));
  // Names are compared without regard to case, as in the registry.
  StoreValue second[] = {TextValue("time", "2024/07/05 09:03:07"), DwordValue("code", 63), DwordValue("XLINE", 7)};
  ASSERT_TRUE(WriteUserStoreValues(second, 3));
  // The file's order wins over the order of the call: "time" comes first in the second array but
  // stays on the third line. A replaced line takes the new spelling of its name (CODE becomes
  // code), APIERR is untouched, and the unknown XLINE goes to the end.
  EXPECT_EQ(kHeader +
                "APIERR dword 2\n"
                "code   dword 63\n"
                "time   sz    \"2024/07/05 09:03:07\"\n"
                "XLINE  dword 7\n",
            ReadFileBytes(path_));
  // The temporary file's name ends in the process id; after a successful write it must have become
  // the record, not lie beside it.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp." + std::to_string(::getpid())));
}

TEST_F(UserStoreTest, TextsRoundTripThroughTheirEscapes) {
  // Holds what could break the one-line form: quotes, a backslash, a carriage return, a line feed
  // and a DEL, followed by three three-byte UTF-8 characters that must come back unchanged.
  const std::string awkward = "a \"quoted\" \\ path\r\nnext \x7F \xE7\x8B\xAC\xE7\xAB\x8B\xE5\x9E\x8B";
  StoreValue values[] = {TextValue("MODL", awkward), DwordValue("LINE", 0xFFFFFFFFu)};
  ASSERT_TRUE(WriteUserStoreValues(values, 2));
  std::string file = ReadFileBytes(path_);
  // Three header lines and two values make 5; a line feed written unescaped from the text would
  // make it 6.
  EXPECT_EQ(5, std::count(file.begin(), file.end(), '\n')) << file;  // header and one line each
  std::string text;
  ASSERT_EQ(StoreRead::Ok, ReadStoreText(path_, "modl", &text));
  EXPECT_EQ(awkward, text);
  uint64_t number = 0;
  ASSERT_EQ(StoreRead::Ok, ReadStoreNumber(path_, "LINE", &number));
  EXPECT_EQ(0xFFFFFFFFu, number);
}

TEST_F(UserStoreTest, ReadingTellsWhatIsMissing) {
  const std::string settings = folder_ / "settings";
  // Written by hand to cover what the store's own writer does not produce: blank lines, leading
  // and trailing spaces, a CR before the line feed and a hex dword. "Broken" has no closing quote;
  // in "Self" the last quote is escaped by the backslash before it, so that text has no end
  // either.
  WriteFileBytes(settings,
                 "# comment\n\n  RuntimeFolder  sz  \"/opt/dovrelt/\"  \r\n"
                 "Count dword 0x1F\nBig dword 4294967296\nWide qword 18446744073709551615\n"
                 "Broken sz \"no end\nSelf sz \"a\\\"\n");
  std::string text;
  uint64_t number = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreText(settings, "RuntimeFolder", &text));
  EXPECT_EQ("/opt/dovrelt/", text);
  EXPECT_EQ(StoreRead::WrongType, ReadStoreText(settings, "Count", &text));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(settings, "Count", &number));
  EXPECT_EQ(31u, number);
  // 4294967296 is 2^32, one more than a dword can hold. It is refused as the wrong type rather
  // than cut down to 0, while the qword below may use all 64 bits.
  EXPECT_EQ(StoreRead::WrongType, ReadStoreNumber(settings, "Big", &number));
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(settings, "Wide", &number));
  EXPECT_EQ(~uint64_t{0}, number);
  EXPECT_EQ(StoreRead::WrongType, ReadStoreText(settings, "Broken", &text));
  EXPECT_EQ(StoreRead::WrongType, ReadStoreText(settings, "Self", &text));
  EXPECT_EQ(StoreRead::WrongType, ReadStoreNumber(settings, "RuntimeFolder", &number));
  // The word occurs in the file, but only behind a "#", so it is no value name. An existing file
  // without the name gives NoValue; a file that does not exist gives NoFile.
  EXPECT_EQ(StoreRead::NoValue, ReadStoreText(settings, "comment", &text));
  EXPECT_EQ(StoreRead::NoFile, ReadStoreText(folder_ / "absent", "RuntimeFolder", &text));
}

TEST_F(UserStoreTest, AStoreThatCannotBeWrittenIsLeftAsItWas) {
  StoreValue value = DwordValue("CODE", 63);
  // The record's place is taken by a folder: the replacement cannot land.
  std::filesystem::create_directories(path_);
  EXPECT_FALSE(WriteUserStoreValues(&value, 1));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  // The new record could be written but not renamed over a folder, so the failing path has to
  // remove the temporary file itself.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp." + std::to_string(::getpid())));
  // A regular file where a folder should be.
  WriteFileBytes(folder_ / "plain", "x");
  ScopedEnvironment env("DOVRELT_ERROR_RECORD", folder_ / "plain/error-record");
  // The write above has already fixed the store's place; without this call the changed variable
  // would have no effect and the folder case would be tested twice.
  PrepareUserStore();
  EXPECT_FALSE(WriteUserStoreValues(&value, 1));
  EXPECT_EQ("x", ReadFileBytes(folder_ / "plain"));
}

// A disk that takes `g_room` more bytes, then is full.
size_t g_room = 0;
// Takes what fits and returns the short count as a success, as POSIX allows; the error comes with
// the next call. With room for 40 bytes, a 200-byte write returns 40 and the attempt to write the
// remaining 160 fails with ENOSPC. The caller must therefore go on after a short write to learn of
// the full disk.
ssize_t FillingWrite(int fd, const void* bytes, size_t count) {
  if (g_room == 0) {
    errno = ENOSPC;
    return -1;
  }
  size_t n = count < g_room ? count : g_room;
  g_room -= n;
  return ::write(fd, bytes, n);
}
// A file system that reports the full disk only when the data is flushed.
int FullAtFlush(int) {
  errno = ENOSPC;
  return -1;
}

TEST_F(UserStoreTest, AFullDiskKeepsThePreviousRecord) {
  StoreValue first[] = {DwordValue("CODE", 63), DwordValue("LINE", 284)};
  ASSERT_TRUE(WriteUserStoreValues(first, 2));
  const std::string previous = ReadFileBytes(path_);
  StoreValue next[] = {DwordValue("CODE", 75), DwordValue("LINE", 12), TextValue("TIME", "2024/07/05 09:03:07")};
  struct Case {
    const char* what;
    size_t room;  // bytes written before the disk is full (with FillingWrite)
    // When set, the real write stays in place and `room` is not used: all bytes are accepted and
    // fsync is the first call to fail.
    bool fullAtFlush;
  } cases[] = {
      {"nothing written", 0, false},
      {"part of the header written", 40, false},
      {"all written, the flush fails", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Lives only in this block, so the checks after it and the final write run on the real
      // system calls.
      SystemCallOverride seam;
      if (c.fullAtFlush) {
        seam.calls().fsync = &FullAtFlush;
      } else {
        g_room = c.room;
        seam.calls().write = &FillingWrite;
      }
      // Any value other than the ENOSPC set by the replaced calls would do: finding it again shows
      // that the write put errno back.
      errno = EBADF;
      EXPECT_FALSE(WriteUserStoreValues(next, 3));
      EXPECT_EQ(EBADF, errno);  // a report that looks at errno afterwards sees its own
    }
    EXPECT_EQ(previous, ReadFileBytes(path_));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp." + std::to_string(::getpid())));
  }
  // Room again: the next record lands.
  ASSERT_TRUE(WriteUserStoreValues(next, 3));
  uint64_t code = 0;
  EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(path_, "CODE", &code));
  EXPECT_EQ(75u, code);
}

// Calls that a signal interrupts once (as on NFS or FUSE): making the folder
// and renaming the new record are repeated, and a close interrupted after
// the descriptor is gone (Linux) is no failure.
int g_interrupt = 0;  // interruptions left
// Uses up one interruption per call, so a repeated system call gets through. With g_interrupt at
// 1, the first call fails with EINTR and the second does its work.
bool Interrupt() {
  if (g_interrupt == 0) return false;
  --g_interrupt;
  errno = EINTR;
  return true;
}
int InterruptedMkdir(const char* path, mode_t mode) {
  // Only the making of a missing folder is interrupted.
  if (::access(path, F_OK) != 0 && Interrupt()) return -1;
  return ::mkdir(path, mode);
}
int InterruptedRename(const char* from, const char* to) {
  // Fails before anything is renamed, so the record appears only if the caller tries again.
  if (Interrupt()) return -1;
  return ::rename(from, to);
}
int InterruptedClose(int fd) {
  // The descriptor is really closed before EINTR is reported. Closing it again would fail with
  // EBADF, or hit another file that has been given the same number. A genuine close error is
  // passed on and uses up no interruption.
  int result = ::close(fd);
  if (result == 0 && Interrupt()) return -1;
  return result;
}

TEST_F(UserStoreTest, InterruptedCallsDoNotLoseTheRecord) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*install)(SystemCalls&);
  } cases[] = {
      {"mkdir", [](SystemCalls& c) { c.mkdir = &InterruptedMkdir; }},
      {"rename", [](SystemCalls& c) { c.rename = &InterruptedRename; }},
      {"close", [](SystemCalls& c) { c.close = &InterruptedClose; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_ / "key");  // the folder is made again
    StoreValue value = DwordValue("CODE", 63);
    {
      SystemCallOverride seam;
      c.install(seam.calls());
      g_interrupt = 1;
      EXPECT_TRUE(WriteUserStoreValues(&value, 1));
      EXPECT_EQ(0, g_interrupt);  // the interruption did happen
    }
    uint64_t code = 0;
    EXPECT_EQ(StoreRead::Ok, ReadStoreNumber(path_, "CODE", &code));
    EXPECT_EQ(63u, code);
  }
}

TEST_F(UserStoreLocation, FollowsTheEnvironment) {
  struct Case {
    // std::nullopt leaves the variable unset, while "" sets it to an empty text. The third case
    // shows that an empty direct path counts as unset and that a relative XDG folder is passed
    // over in favour of HOME.
    std::optional<std::string> direct, xdg, home;
    std::string expected;
  } cases[] = {
      {"/r/record", "/x", "/h", "/r/record"},
      {std::nullopt, "/x", "/h", "/x/dovrelt/error-record"},
      {"", "relative", "/h", "/h/.config/dovrelt/error-record"},
      {std::nullopt, std::nullopt, "/h", "/h/.config/dovrelt/error-record"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnvironment direct("DOVRELT_ERROR_RECORD", c.direct);
    ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnvironment home("HOME", c.home);
    // Works the place out again for each case; otherwise the path of the case before could still
    // be in use.
    PrepareUserStore();
    EXPECT_EQ(c.expected, UserStorePath());
  }
}

TEST_F(UserStoreLocation, NoPlaceMeansNothingIsWritten) {
  // All three variables are removed, since any one left over from the surrounding environment
  // could give the store a place and let the write succeed.
  ScopedEnvironment direct("DOVRELT_ERROR_RECORD", std::nullopt);
  ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnvironment home("HOME", std::nullopt);
  PrepareUserStore();
  StoreValue value = DwordValue("CODE", 63);
  EXPECT_FALSE(WriteUserStoreValues(&value, 1));
}

}  // namespace
}  // namespace dovrelt

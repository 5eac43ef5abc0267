// Reading compiled terminfo entries: entries built byte by byte in both
// number formats, with and without the extended section; broken entries;
// the folder search; and the terminal backend's output on a pseudo-terminal
// for a VT100 and for an xterm.
#include "platform/posix/terminfo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/system_call_override.hpp"

namespace dovrelt {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;
using testing_support::SystemCallOverride;
using testing_support::WriteFileBytes;

// Standard string indices used below.
constexpr int kCsr = 3, kCivis = 13, kCnorm = 16, kSmcup = 28, kRev = 34, kEch = 37, kRmcup = 40, kFsl = 47,
              kTsl = 135, kSmam = 151, kRmam = 152, kKmous = 355;

// What a test wants in an entry; CompiledEntry turns it into bytes. The keys of strings are
// standard string indices, while extended capabilities go by name. A negative colours means that
// the entry has no colour count at all, which differs from a count of 0.
struct EntryLayout {
  bool wideNumbers = false;
  int colours = -1;
  std::map<int, std::string> strings;
  std::vector<std::string> extendedBooleans;
  std::map<std::string, std::string> extendedStrings;
};

// Low byte first, as the format stores its numbers on every machine. A value of -1, which marks an
// absent capability, becomes FF FF.
void Put16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// The wide form adds the upper half after the lower one: 0x1000000 is written as 00 00 00 01. The
// narrow form keeps the low 16 bits alone, so a large value must not be used with it. For an
// absent number the upper half is FF FF too.
void PutNumber(std::string& out, int v, bool wide) {
  Put16(out, v);
  if (wide) Put16(out, v < 0 ? -1 : v >> 16);
}
// Numbers in an entry start at an even offset from its beginning. This works because out holds the
// entry from its first byte; on a separate piece the padding could come out wrong.
void Align(std::string& out) {
  if (out.size() % 2) out += '\0';
}

// A compiled entry laid out as term(5) describes it.
std::string CompiledEntry(const EntryLayout& layout) {
  // The terminating NUL is added by hand because it counts in the names size of the header: 25
  // characters and the NUL give 26.
  std::string names = "test|a terminal for tests";
  names += '\0';
  int booleanCount = 2;  // bw, am
  // The colour count is number 13, so 14 numbers are needed to reach it. Without colours the table
  // stops after two, and the 24 lines, which are number 2, are left out as well.
  int numberCount = layout.colours >= 0 ? 14 : 2;
  // The table must reach the highest index in use, and the ordered map has that one last. With
  // kKmous at 355 it has 356 places; those that no string fills keep the offset -1.
  int stringCount = layout.strings.empty() ? 0 : layout.strings.rbegin()->first + 1;
  std::string table;
  std::vector<int> offsets(stringCount, -1);
  for (const auto& [index, value] : layout.strings) {
    // Offsets count from the start of the string table, so each is the table's size just before
    // its string is added.
    offsets[index] = static_cast<int>(table.size());
    table += value;
    table += '\0';
  }
  std::string out;
  // The magic number tells the reader how wide the numbers are. The five sizes that follow
  // complete a 12-byte header and must match what is appended below, in the same order.
  Put16(out, layout.wideNumbers ? 01036 : 0432);
  Put16(out, static_cast<int>(names.size()));
  Put16(out, booleanCount);
  Put16(out, numberCount);
  Put16(out, stringCount);
  Put16(out, static_cast<int>(table.size()));
  out += names;
  // The length is given because a plain C string would end at the first zero byte. The two flags
  // say that bw is absent and am is present.
  out += std::string("\0\1", 2);
  Align(out);
  // Columns, lines and colours get values; each other number is written as -1, absent.
  for (int i = 0; i < numberCount; ++i)
    PutNumber(out, i == 0 ? 80 : i == 2 ? 24 : i == 13 ? layout.colours : -1, layout.wideNumbers);
  for (int o : offsets) Put16(out, o);
  out += table;
  // Without extended capabilities the entry ends right after its string table, with no padding and
  // no empty extended header.
  if (layout.extendedBooleans.empty() && layout.extendedStrings.empty()) return out;
  Align(out);
  // Values and names are kept in two tables, each with offsets counted from its own start. The
  // names must come in the order of the capabilities, booleans before strings, since a name is
  // matched to its capability by position alone.
  std::string values, nameTable;
  std::vector<int> valueOffsets, nameOffsets;
  for (const std::string& b : layout.extendedBooleans) {
    nameOffsets.push_back(static_cast<int>(nameTable.size()));
    nameTable += b + '\0';
  }
  for (const auto& [name, value] : layout.extendedStrings) {
    valueOffsets.push_back(static_cast<int>(values.size()));
    values += value + '\0';
    nameOffsets.push_back(static_cast<int>(nameTable.size()));
    nameTable += name + '\0';
  }
  int eb = static_cast<int>(layout.extendedBooleans.size());
  int es = static_cast<int>(layout.extendedStrings.size());
  Put16(out, eb);
  Put16(out, 0);
  Put16(out, es);
  // The number of offsets to follow: one for each string value, and one for the name of each
  // boolean and string. Two booleans and three strings give 2 + 2 * 3 = 8.
  Put16(out, eb + 2 * es);
  Put16(out, static_cast<int>(values.size() + nameTable.size()));
  out += std::string(static_cast<size_t>(eb), '\1');
  // The flags take one byte each, so an odd number of them would leave the offsets at an odd
  // position.
  Align(out);
  for (int o : valueOffsets) Put16(out, o);
  for (int o : nameOffsets) Put16(out, o);
  // The values come first; a reader finds the start of the names by walking past the last value.
  out += values + nameTable;
  return out;
}

// The size is passed along because entries are full of zero bytes and cannot be read as C strings.
bool Parse(const std::string& bytes, TerminalCapabilities* c) {
  return ParseTerminfoEntry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c);
}

// Has everything the backend can use. The colour count follows the number format: 0x1000000 needs
// the wide one, and 256 fits either.
EntryLayout XtermLike(bool wide) {
  EntryLayout layout;
  layout.wideNumbers = wide;
  layout.colours = wide ? 0x1000000 : 256;
  layout.strings = {{kCsr, "\x1b[%i%p1%d;%p2%dr"}, {kCivis, "\x1b[?25l"}, {kCnorm, "\x1b[?12l\x1b[?25h"},
                  {kSmcup, "\x1b[?1049h"},       {kRev, "\x1b[7m"},      {kEch, "\x1b[%p1%dX"},
                  {kRmcup, "\x1b[?1049l"},       {kSmam, "\x1b[?7h"},    {kRmam, "\x1b[?7l"},
                  {kKmous, "\x1b[<"}};
  layout.extendedBooleans = {"AX", "XT"};
  layout.extendedStrings = {{"Ms", "\x1b]52;%p1%s;%p2%s\x07"}, {"Se", "\x1b[2 q"}, {"Ss", "\x1b[%p1%d q"}};
  return layout;
}

TEST(TerminfoEntry, AnXtermLikeEntryInBothNumberFormats) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit numbers" : "16-bit numbers");
    TerminalCapabilities c;
    ASSERT_TRUE(Parse(CompiledEntry(XtermLike(wide)), &c));
    EXPECT_TRUE(c.fromEntry);
    EXPECT_EQ("\x1b[?1049h", c.enterAlternateScreen);
    EXPECT_EQ("\x1b[?1049l", c.exitAlternateScreen);
    EXPECT_EQ("\x1b[?25l", c.hideCursor);
    EXPECT_EQ("\x1b[?12l\x1b[?25h", c.showCursor);
    EXPECT_EQ("\x1b[?7l", c.autowrapOff);
    EXPECT_EQ("\x1b[?7h", c.autowrapOn);
    EXPECT_EQ("\x1b]2;", c.titleStart);  // XT: the xterm title
    EXPECT_EQ("\x07", c.titleEnd);
    EXPECT_TRUE(c.titleStack);
    EXPECT_TRUE(c.scrollRegion);
    EXPECT_TRUE(c.eraseCharacters);
    EXPECT_TRUE(c.cursorShape);
    EXPECT_TRUE(c.mouse);
    EXPECT_TRUE(c.clipboard);
    // The wide round would fail here if the reader took 16 bits only, since the low half of
    // 0x1000000 is 0.
    EXPECT_EQ(wide ? 0x1000000 : 256, c.colours);
  }
}

TEST(TerminfoEntry, AVt100LikeEntryHasOnlyPlainDrawing) {
  EntryLayout layout;
  layout.strings = {{kCsr, "\x1b[%i%p1%d;%p2%dr"}, {kRev, "\x1b[7m$<2>"}, {kSmam, "\x1b[?7h"}, {kRmam, "\x1b[?7l"}};
  TerminalCapabilities c;
  ASSERT_TRUE(Parse(CompiledEntry(layout), &c));
  EXPECT_EQ("", c.enterAlternateScreen);
  EXPECT_EQ("", c.hideCursor);
  EXPECT_EQ("", c.showCursor);
  EXPECT_EQ("", c.titleStart);
  EXPECT_FALSE(c.titleStack);
  EXPECT_FALSE(c.eraseCharacters);
  EXPECT_FALSE(c.cursorShape);
  EXPECT_FALSE(c.mouse);
  EXPECT_FALSE(c.clipboard);
  // An entry without a colour count reads as 0 colours; the -1 of the layout does not come
  // through.
  EXPECT_EQ(0, c.colours);
  EXPECT_TRUE(c.scrollRegion);
  EXPECT_EQ("\x1b[?7l", c.autowrapOff);
}

TEST(TerminfoEntry, StatusLineTitlePaddingAndAbsentHalves) {
  EntryLayout layout;
  // A title by the status line (as tmux's entry has it), padding to drop,
  // and an alternate screen with no way back, which is not used.
  layout.strings = {{kCivis, "\x1b[?25l$<5>"}, {kCnorm, "\x1b[?25h$<2*/>"}, {kSmcup, "\x1b[?1049h"},
                  {kFsl, "\x07"},           {kTsl, "\x1b]0;"}};
  TerminalCapabilities c;
  ASSERT_TRUE(Parse(CompiledEntry(layout), &c));
  // There is no XT flag here, so the title strings come from kTsl and kFsl, and the title stack
  // stays off.
  EXPECT_EQ("\x1b]0;", c.titleStart);
  EXPECT_EQ("\x07", c.titleEnd);
  EXPECT_FALSE(c.titleStack);
  // Padding marks such as "$<5>" are instructions to wait and not text for the terminal. The form
  // with "*" and "/" in it must go too.
  EXPECT_EQ("\x1b[?25l", c.hideCursor);
  EXPECT_EQ("\x1b[?25h", c.showCursor);
  EXPECT_EQ("", c.enterAlternateScreen);
  EXPECT_EQ("", c.exitAlternateScreen);
  EXPECT_FALSE(c.scrollRegion);
  EXPECT_EQ("", c.autowrapOff);  // the entry names no autowrap control
}

TEST(TerminfoEntry, BrokenEntriesAreRefused) {
  std::string good = CompiledEntry(XtermLike(false));
  std::string badMagic = good;
  // Spoils the low byte of the magic number, so that it matches neither format.
  badMagic[0] = 0x1B;
  // Built without an extended section, so that the string table is the last thing in the entry. It
  // holds 9 bytes; after the cut 6 are left, while the header still promises 9.
  std::string offTheEnd = CompiledEntry(EntryLayout{false, 8, {{kSmcup, "\x1b[?1049h"}}, {}, {}});
  offTheEnd.resize(offTheEnd.size() - 3);  // the string table is cut short
  std::string negative = good;
  negative[3] = static_cast<char>(0x80);  // names size < 0
  // Besides the empty input, 11 bytes is one short of a full header.
  for (const std::string& bytes : {std::string(), good.substr(0, 11), badMagic, offTheEnd, negative}) {
    TerminalCapabilities c;
    EXPECT_FALSE(Parse(bytes, &c)) << bytes.size() << " bytes";
  }
  // A broken extended section leaves the standard part standing.
  std::string shortExtended = good.substr(0, good.size() - 10);
  TerminalCapabilities c;
  // The cut takes 10 of the 15 bytes of extended names. The alternate screen comes from the
  // standard strings and survives; the title stack, which the whole entry gives, is gone.
  ASSERT_TRUE(Parse(shortExtended, &c));
  EXPECT_EQ("\x1b[?1049h", c.enterAlternateScreen);
  EXPECT_FALSE(c.titleStack);
}

TEST(TerminfoSearch, FoldersInOrderAndPlainWithoutAnEntry) {
  ScratchFolder own, dirs;
  std::filesystem::create_directories(own.path() / "z");
  std::filesystem::create_directories(dirs.path() / "7a");  // the letter's hex digits
  std::filesystem::create_directories(dirs.path() / "q");
  // The names inside the file say "test": an entry is found by its file name, not by what it calls
  // itself.
  WriteFileBytes(own / "z/zterm", CompiledEntry(XtermLike(false)));
  EntryLayout plain;
  // Without an alternate screen, so that the checks can tell which of the two zterm entries was
  // read.
  plain.strings = {{kCsr, "\x1b[%i%p1%d;%p2%dr"}};
  WriteFileBytes(dirs / "7a/zterm", CompiledEntry(plain));
  WriteFileBytes(dirs / "q/qterm", CompiledEntry(XtermLike(true)));
  // Keeps entries in the real home folder of whoever runs the tests out of the search.
  ScopedEnvironment home("HOME", own.path().string());
  ScopedEnvironment terminfo("TERMINFO", own.path().string());
  ScopedEnvironment terminfoDirs("TERMINFO_DIRS", dirs.path().string());

  EXPECT_EQ("\x1b[?1049h", TerminalCapabilitiesFor("zterm").enterAlternateScreen);  // $TERMINFO first
  EXPECT_EQ(0x1000000, TerminalCapabilitiesFor("qterm").colours);                    // then $TERMINFO_DIRS
  {
    ScopedEnvironment noOwn("TERMINFO", std::nullopt);
    ScopedEnvironment noHome("HOME", "/nonexistent");
    // With the first folder gone, the entry under "7a" is found: "z" is 0x7A, and some systems
    // name the folders by these digits.
    TerminalCapabilities c = TerminalCapabilitiesFor("zterm");
    EXPECT_TRUE(c.fromEntry);
    EXPECT_EQ("", c.enterAlternateScreen);
  }
  // An empty name, names with a slash or a leading dot, and a name that no folder has all give the
  // plain capabilities.
  for (const char* odd : {"", "../z/zterm", "z/zterm", ".hidden", "no-such-terminal"}) {
    TerminalCapabilities c = TerminalCapabilitiesFor(odd);
    EXPECT_FALSE(c.fromEntry) << odd;
    EXPECT_EQ("", c.enterAlternateScreen) << odd;
    EXPECT_EQ("", c.titleStart) << odd;
  }
  EXPECT_FALSE(TerminalCapabilitiesFor(nullptr).fromEntry);
}

// An entry on a file system that interrupts (NFS, FUSE): the open and every
// read are interrupted once and repeated, and the entry is still read.
int g_interruptions = 0;
// Uses up one planned interruption and sets errno as a signal would; the doubles then return -1
// without making the real call.
bool Interrupt() {
  if (g_interruptions == 0) return false;
  --g_interruptions;
  errno = EINTR;
  return true;
}
int InterruptedOpen(const char* path, int flags, mode_t mode) {
  return Interrupt() ? -1 : ::open(path, flags, mode);
}
ssize_t InterruptedRead(int fd, void* buffer, size_t count) {
  return Interrupt() ? -1 : ::read(fd, buffer, count);
}

TEST(TerminfoSearch, InterruptedCallsAreRepeated) {
  ScratchFolder own;
  std::filesystem::create_directories(own.path() / "z");
  WriteFileBytes(own / "z/zterm", CompiledEntry(XtermLike(false)));
  ScopedEnvironment terminfo("TERMINFO", own.path().string());
  // The plus turns each lambda into a plain function pointer. Two lambdas have two types, and the
  // list needs one.
  for (auto install : {+[](SystemCalls& c) { c.open = &InterruptedOpen; },
                       +[](SystemCalls& c) { c.read = &InterruptedRead; }}) {
    SystemCallOverride seam;
    install(seam.calls());
    g_interruptions = 1;
    TerminalCapabilities c = TerminalCapabilitiesFor("zterm");
    // Shows that the double was really called and the interruption used up; without this check the
    // round could pass while testing nothing.
    EXPECT_EQ(0, g_interruptions);
    EXPECT_TRUE(c.fromEntry);
    EXPECT_EQ("\x1b[?1049h", c.enterAlternateScreen);
  }
}

// ---------------------------------------------------------------------------
// The backend on a pseudo-terminal
// ---------------------------------------------------------------------------

// Runs the console probe on a new pseudo-terminal with TERM set, waits for
// its key prompt, presses a key, and returns everything it wrote.
std::string ProbeOutputOnTerminal(const std::string& term, const std::string& terminfoDirs) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The text returned here holds none of the expected output, so a caller's first assertion fails
  // and prints it as the reason.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pseudo-terminal";
  // Copied at once, since ptsname returns a buffer that a later call may overwrite.
  std::string slave = ::ptsname(master);
  ScratchFolder folder;
  std::string record = folder / "record";
  std::string probe = std::string(DOVRELT_BINARY_DIR) + "/console_probe";
  // Held open here too, so that reading the master never meets a closed
  // terminal before the probe has opened it.
  int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (held < 0) return "no pseudo-terminal";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // No O_NOCTTY here, unlike the two opens above: after setsid the child has no controlling
    // terminal, and this one is to become it.
    int fd = ::open(slave.c_str(), O_RDWR);
    // Leaves without running exit handlers or flushing buffers copied from the test process.
    if (fd < 0) ::_exit(127);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setenv("TERM", term.c_str(), 1);
    ::setenv("TERMINFO_DIRS", terminfoDirs.c_str(), 1);
    ::unsetenv("TERMINFO");
    ::unsetenv("COLORTERM");
    ::execl(probe.c_str(), probe.c_str(), record.c_str(), "write:\xe6\x97\xa5\xe6\x9c\xac", "key:?", nullptr);
    ::_exit(127);
  }
  std::string output;
  bool pressed = false;
  bool ended = false;
  int status;
  // Ten seconds at most, so that a probe that hangs fails the test and does not block the run.
  long deadline = testing_support::NowMilliseconds() + 10000;
  while (testing_support::NowMilliseconds() < deadline) {
    struct pollfd p = {master, POLLIN, 0};
    // While the probe runs, a wait of 50 ms keeps the loop from spinning. Once it has ended there
    // is nothing more to wait for, and the poll only asks whether output is left.
    if (::poll(&p, 1, ended ? 0 : 50) > 0) {
      char buffer[4096];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
        continue;
      }
    }
    if (ended) break;  // everything the probe wrote has been read
    // Reached when no output is waiting. The key goes out once, after a "?" has been seen; if the
    // write fails, pressed stays false and the next quiet round tries again.
    if (!pressed && output.find('?') != std::string::npos) pressed = ::write(master, "x", 1) == 1;
    // Does not block, and also collects the ended child, so the kill below is needed only when the
    // deadline passed first.
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(held);
  ::close(master);
  return output;
}

// Takes the path below a terminfo folder, such as "v/vt100", and looks in the four usual system
// places.
bool SystemHas(const std::string& relative) {
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
    if (std::filesystem::exists(std::string(folder) + "/" + relative)) return true;
  return false;
}

TEST(TerminalBackendOutput, AVt100GetsNoXtermSequence) {
  ScratchFolder dirs;
  std::filesystem::create_directories(dirs.path() / "v");
  EntryLayout vt100;
  vt100.strings = {{kCsr, "\x1b[%i%p1%d;%p2%dr"}, {kRev, "\x1b[7m$<2>"}, {kSmam, "\x1b[?7h"}, {kRmam, "\x1b[?7l"}};
  WriteFileBytes(dirs / "v/vt100", CompiledEntry(vt100));
  std::string out = ProbeOutputOnTerminal("vt100", dirs.path().string());
  // Must come before the checks for absence, which an empty output would pass. This is the second
  // of the two characters the probe writes, so both have been drawn.
  ASSERT_NE(std::string::npos, out.find("\xe6\x9c\xac")) << "the probe did not draw: " << testing::PrintToString(out);
  for (const char* xtermOnly : {"\x1b[?1049", "\x1b]", "\x1b[?25", "\x1b[22;0t", "\x1b[23;0t", "\x1b[5 q", "\x1b[0 q", "\x1b[2X",
                                "38;2;", "\x1b[?1000", "\x1b[?1006"})
    EXPECT_EQ(std::string::npos, out.find(xtermOnly)) << testing::PrintToString(xtermOnly);
  // Each double-byte character over two blanks, the cursor then placed again.
  EXPECT_NE(std::string::npos, out.find("\x1b[1;1H  \x1b[1;1H\xe6\x97\xa5"));
  EXPECT_NE(std::string::npos, out.find("\x1b[?7l"));  // VT100's own autowrap control
  EXPECT_NE(std::string::npos, out.find("\x1b[?7h"));
}

TEST(TerminalBackendOutput, AnXtermGetsItsScreenTitleAndCursor) {
  ScratchFolder dirs;
  std::filesystem::create_directories(dirs.path() / "x");
  WriteFileBytes(dirs / "x/xterm-test", CompiledEntry(XtermLike(false)));
  std::string out = ProbeOutputOnTerminal("xterm-test", dirs.path().string());
  ASSERT_NE(std::string::npos, out.find("\xe6\x9c\xac")) << "the probe did not draw: " << testing::PrintToString(out);
  // The joined pairs check order as well: the title is saved before the alternate screen is
  // entered, and restored after it is left. The "\x1b[2X" clears the two columns of a double-byte
  // character, for which the VT100 gets two blanks.
  for (const char* expected : {"\x1b[22;0t\x1b[?1049h", "\x1b]2;console_probe\x07", "\x1b[?25l", "\x1b[2X",
                               "\x1b[?1049l\x1b[23;0t"})
    EXPECT_NE(std::string::npos, out.find(expected)) << testing::PrintToString(expected);
}

TEST(TerminalBackendOutput, TheSystemVt100EntryIfInstalled) {
  // The entry belongs to the machine and may be absent, so its absence skips the test and does not
  // fail it.
  if (!SystemHas("v/vt100")) GTEST_SKIP() << "no vt100 terminfo entry on this system";
  TerminalCapabilities c = TerminalCapabilitiesFor("vt100");
  ASSERT_TRUE(c.fromEntry);
  EXPECT_EQ("", c.enterAlternateScreen);
  EXPECT_EQ("", c.hideCursor);
  EXPECT_EQ("", c.titleStart);
  EXPECT_EQ(0, c.colours);
}

}  // namespace
}  // namespace dovrelt

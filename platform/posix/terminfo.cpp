// Reading a compiled terminfo entry (term(5)): the header, the standard
// booleans, numbers and strings by their fixed index, and the extended
// section's named capabilities.
//
//   header    six 16-bit little-endian numbers: magic (0432: 16-bit numbers,
//             01036: 32-bit numbers), names size, boolean count, number
//             count, string count, string table size
//   names     NUL-terminated; booleans one byte each; a pad byte to an even
//             offset; numbers; string offsets (16-bit, negative = absent);
//             the string table
//   extended  after a pad to an even offset: boolean, number and string
//             counts, the count of offsets, the table size; booleans, pad,
//             numbers, string value offsets then name offsets, and the table:
//             the values first, then the names (name offsets count from the
//             end of the values)
#include "platform/posix/terminfo.hpp"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/posix_system_calls.hpp"

namespace dovrelt {
namespace {

// Standard capability indices.
constexpr int kColoursNumber = 13;        // colors
// These indexes are positions in the entry's standard string table, so each must match the fixed
// terminfo order. Changing one silently reads a different capability.
constexpr int kScrollRegionString = 3;    // csr
constexpr int kHideCursorString = 13;     // civis
constexpr int kShowCursorString = 16;     // cnorm
constexpr int kEnterCaModeString = 28;    // smcup
constexpr int kEraseCharsString = 37;     // ech
constexpr int kExitCaModeString = 40;     // rmcup
constexpr int kFromStatusLineString = 47;  // fsl
constexpr int kToStatusLineString = 135;  // tsl
constexpr int kAutowrapOnString = 151;    // smam
constexpr int kAutowrapOffString = 152;   // rmam
constexpr int kKeyMouseString = 355;      // kmous

constexpr uint16_t kMagic16 = 0432;
constexpr uint16_t kMagic32 = 01036;
// Bounds what ReadSmallFile allocates: 65536 bytes, and a larger file is refused before any of it
// is read.
constexpr size_t kLargestEntry = 1 << 16;

// A bounds-checked cursor over the entry. Every move is tested first, so offset_ never passes
// size_, and a failed read leaves it where it was. Offsets count from the start of the entry,
// which is why the parsers can use them as indexes into data.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Little-endian with the sign restored by hand: bytes 1A 01 give 0x011A, which is 0432, while FF
  // FF gives 65535 - 65536 = -1, the mark of an absent capability.
  bool Short(int* value) {
    if (offset_ + 2 > size_) return false;
    int v = data_[offset_] | (data_[offset_ + 1] << 8);
    *value = v >= 0x8000 ? v - 0x10000 : v;
    offset_ += 2;
    return true;
  }
  bool Number(int width, long* value) {
    if (width == 2) {
      int v;
      if (!Short(&v)) return false;
      *value = v;
      return true;
    }
    if (offset_ + 4 > size_) return false;
    // Assembled unsigned, since shifting a high byte of 0x80 or more by 24 would overflow an int;
    // the cast back to int32_t then restores the sign.
    uint32_t v = static_cast<uint32_t>(data_[offset_]) | (static_cast<uint32_t>(data_[offset_ + 1]) << 8) |
                 (static_cast<uint32_t>(data_[offset_ + 2]) << 16) | (static_cast<uint32_t>(data_[offset_ + 3]) << 24);
    *value = static_cast<int32_t>(v);
    offset_ += 4;
    return true;
  }
  bool Skip(size_t count) {
    // Compared by subtraction, which cannot wrap because offset_ is at most size_; adding a huge
    // count to offset_ could.
    if (count > size_ - offset_) return false;
    offset_ += count;
    return true;
  }
  void AlignEven() {
    // An entry may end on an odd offset with no pad byte after it, so the cursor stays put at the
    // end and AtEnd still holds.
    if (offset_ % 2 != 0 && offset_ < size_) ++offset_;
  }
  size_t offset() const { return offset_; }
  bool AtEnd() const { return offset_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// The NUL-terminated string at `at` of a table; false when it runs off the end.
bool TableString(const uint8_t* table, size_t tableSize, int at, std::string_view* text) {
  if (at < 0 || static_cast<size_t>(at) >= tableSize) return false;
  const void* end = std::memchr(table + at, '\0', tableSize - at);
  if (!end) return false;
  *text = std::string_view(reinterpret_cast<const char*>(table + at),
                           static_cast<const uint8_t*>(end) - (table + at));
  return true;
}

// A sequence to send as it is: the padding ("$<5>", "$<2*/>") dropped.
std::string Literal(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        // Lands on '>', and the loop's ++i steps past it: "ab$<5>c" becomes "abc". A "$<" that is
        // never closed is copied as ordinary text.
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool HasParameters(std::string_view text) { return text.find('%') != std::string_view::npos; }

// What both sections yield before it is turned into capabilities. The strings are views into the
// entry's buffer, so that buffer must outlive this. A colours value of -1 means the entry gave
// none.
struct Parsed {
  std::string_view strings[kKeyMouseString + 1];
  bool present[kKeyMouseString + 1] = {};
  long colours = -1;
  bool xtermTitle = false;      // XT
  bool clipboard = false;       // Ms
  bool cursorShape = false;     // Ss
  bool mouseReporting = false;  // XM
};

bool ParseExtended(Reader& r, const uint8_t* data, int width, Parsed* parsed) {
  int booleans, numbers, strings, offsets, tableSize;
  if (!r.Short(&booleans) || !r.Short(&numbers) || !r.Short(&strings) || !r.Short(&offsets) ||
      !r.Short(&tableSize))
    return false;
  // Each boolean, number and string has a name offset, and each string a value offset as well,
  // hence strings counted twice. One boolean and two strings make 1 + 0 + 2 * 2 = 5 offsets.
  if (booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0 || offsets != booleans + numbers + 2 * strings)
    return false;
  size_t booleanAt = r.offset();
  if (!r.Skip(static_cast<size_t>(booleans))) return false;
  r.AlignEven();
  if (!r.Skip(static_cast<size_t>(numbers) * width)) return false;
  size_t offsetAt = r.offset();
  if (!r.Skip(static_cast<size_t>(offsets) * 2)) return false;
  const uint8_t* table = data + r.offset();
  if (!r.Skip(static_cast<size_t>(tableSize))) return false;
  auto offsetOf = [&](int i) {
    int v = data[offsetAt + 2 * i] | (data[offsetAt + 2 * i + 1] << 8);
    return v >= 0x8000 ? v - 0x10000 : v;
  };
  // The names follow the last value string.
  size_t namesAt = 0;
  // Finds where the values end, as no field says so. With values "a" at 0 and "bc" at 2, the ends
  // are 0 + 1 + 1 = 2 and 2 + 2 + 1 = 5, so the names start at 5. Absent values are passed over.
  for (int i = 0; i < strings; ++i) {
    std::string_view value;
    if (TableString(table, tableSize, offsetOf(i), &value))
      namesAt = std::max(namesAt, static_cast<size_t>(offsetOf(i)) + value.size() + 1);
  }
  // Name offsets come after all the value offsets, in the order booleans, numbers, strings. With
  // one boolean and no numbers, the name of string 1 is number 1 + 0 + 1 = 2.
  auto nameOf = [&](int i, std::string_view* name) {
    int at = offsetOf(strings + i);
    return at >= 0 && TableString(table + namesAt, tableSize - namesAt, at, name);
  };
  for (int i = 0; i < booleans; ++i) {
    std::string_view name;
    if (!nameOf(i, &name) || data[booleanAt + i] != 1) continue;
    if (name == "XT") parsed->xtermTitle = true;
  }
  for (int i = 0; i < strings; ++i) {
    std::string_view name, value;
    if (!nameOf(booleans + numbers + i, &name) || !TableString(table, tableSize, offsetOf(i), &value)) continue;
    if (name == "Ms") parsed->clipboard = true;
    if (name == "Ss") parsed->cursorShape = true;
    if (name == "XM") parsed->mouseReporting = true;
  }
  return true;
}

// Walks the sections in file order, since each one's position follows only from the sizes before
// it. Returns false when the standard part is cut short or its header is not usable.
bool Parse(const uint8_t* data, size_t size, Parsed* parsed) {
  Reader r(data, size);
  int magic, namesSize, booleans, numbers, strings, tableSize;
  if (!r.Short(&magic) || !r.Short(&namesSize) || !r.Short(&booleans) || !r.Short(&numbers) ||
      !r.Short(&strings) || !r.Short(&tableSize))
    return false;
  int width = magic == kMagic16 ? 2 : magic == kMagic32 ? 4 : 0;
  if (width == 0 || namesSize < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) return false;
  if (!r.Skip(static_cast<size_t>(namesSize)) || !r.Skip(static_cast<size_t>(booleans))) return false;
  r.AlignEven();
  // Every number is read, not just the colours, because the string offsets begin right after the
  // last one.
  for (int i = 0; i < numbers; ++i) {
    long value;
    if (!r.Number(width, &value)) return false;
    if (i == kColoursNumber) parsed->colours = value;
  }
  size_t offsetAt = r.offset();
  if (!r.Skip(static_cast<size_t>(strings) * 2)) return false;
  const uint8_t* table = data + r.offset();
  if (!r.Skip(static_cast<size_t>(tableSize))) return false;
  // Entries may hold fewer strings than the highest index used here, leaving the rest not present,
  // or more, which the second bound keeps out of the fixed arrays.
  for (int i = 0; i < strings && i <= kKeyMouseString; ++i) {
    int at = data[offsetAt + 2 * i] | (data[offsetAt + 2 * i + 1] << 8);
    if (at >= 0x8000) continue;  // absent or cancelled
    parsed->present[i] = TableString(table, tableSize, at, &parsed->strings[i]);
  }
  r.AlignEven();
  // An extended section that does not parse is left out; the standard part stands.
  if (!r.AtEnd()) {
    // Parsed into a copy, so a rejected section cannot leave half its flags in the standard
    // result.
    Parsed withExtended = *parsed;
    if (ParseExtended(r, data, width, &withExtended)) *parsed = withExtended;
  }
  return true;
}

bool ReadSmallFile(const std::string& path, std::string* bytes) {
  int fd = SysOpen(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = SysFileStatus(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            static_cast<size_t>(info.st_size) <= kLargestEntry;
  if (ok) {
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // A read may return fewer bytes than asked for, so it repeats until the size from the file
    // status is reached; a file that ends sooner is refused.
    while (done < bytes->size()) {
      ssize_t n = SysRead(fd, bytes->data() + done, bytes->size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ok = done == bytes->size();
  }
  SysClose(fd);
  return ok;
}

// Entries are filed under the first character of the name, either as itself or as its hex code:
// "xterm" is tried as x/xterm, then 78/xterm. The first file that can be read decides, whether or
// not it parses.
bool TryFolder(const std::string& folder, const char* term, TerminalCapabilities* capabilities) {
  if (folder.empty()) return false;
  static const char kHex[] = "0123456789abcdef";
  // Unsigned, so that a byte of 0x80 or more gives an index of 8 to 15 after the shift and not a
  // negative one.
  unsigned char first = static_cast<unsigned char>(term[0]);
  std::string letter(1, static_cast<char>(first));
  std::string hex = {kHex[first >> 4], kHex[first & 15]};
  for (const std::string& sub : {letter, hex}) {
    std::string bytes;
    if (ReadSmallFile(folder + "/" + sub + "/" + term, &bytes))
      return ParseTerminfoEntry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), capabilities);
  }
  return false;
}

bool TrySystemFolders(const char* term, TerminalCapabilities* capabilities) {
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
    if (TryFolder(folder, term, capabilities)) return true;
  return false;
}

// The name becomes the last part of a path, so a slash or a leading dot (as in "..") would lead
// out of the terminfo folder. Null and empty names are refused as well.
bool SafeName(const char* term) {
  if (!term || term[0] == '\0' || term[0] == '.') return false;
  size_t length = std::strlen(term);
  return length < 128 && std::strchr(term, '/') == nullptr;
}

}  // namespace

// Fills a local result and moves it out only on success, so a failed parse leaves the caller's
// capabilities as they were; the folder search relies on this when it goes on to the next place.
bool ParseTerminfoEntry(const uint8_t* data, size_t size, TerminalCapabilities* capabilities) {
  Parsed parsed;
  if (!Parse(data, size, &parsed)) return false;
  auto has = [&](int i) { return parsed.present[i]; };
  auto literal = [&](int i) { return has(i) ? Literal(parsed.strings[i]) : std::string(); };
  TerminalCapabilities c;
  c.fromEntry = true;
  // Taken only as a pair: entering the alternate screen or hiding the cursor without the means to
  // undo it would leave the terminal that way.
  if (has(kEnterCaModeString) && has(kExitCaModeString)) {
    c.enterAlternateScreen = literal(kEnterCaModeString);
    c.exitAlternateScreen = literal(kExitCaModeString);
  }
  if (has(kHideCursorString) && has(kShowCursorString)) {
    c.hideCursor = literal(kHideCursorString);
    c.showCursor = literal(kShowCursorString);
  }
  c.autowrapOff = literal(kAutowrapOffString);
  c.autowrapOn = literal(kAutowrapOnString);
  // Tested after the padding is dropped, so a string of nothing but padding counts as missing and
  // clears its partner too.
  if (c.autowrapOff.empty() || c.autowrapOn.empty()) c.autowrapOff.clear(), c.autowrapOn.clear();
  // A start sequence with parameters would need them filled in before sending, and Literal does
  // not do that; such an entry falls back to the xterm title when it has the XT flag.
  if (has(kToStatusLineString) && has(kFromStatusLineString) && !HasParameters(parsed.strings[kToStatusLineString])) {
    c.titleStart = literal(kToStatusLineString);
    c.titleEnd = literal(kFromStatusLineString);
  } else if (parsed.xtermTitle) {
    c.titleStart = "\x1b]2;";
    c.titleEnd = "\x07";
  }
  c.titleStack = parsed.xtermTitle;
  c.scrollRegion = has(kScrollRegionString);
  c.eraseCharacters = has(kEraseCharsString);
  c.cursorShape = parsed.cursorShape;
  c.mouse = has(kKeyMouseString) || parsed.mouseReporting;
  c.clipboard = parsed.clipboard || parsed.xtermTitle;
  // Absent (-1) and zero both become 0, and larger values are held to what an int can carry.
  c.colours = parsed.colours > 0 ? static_cast<int>(parsed.colours > 0x7FFFFFFF ? 0x7FFFFFFF : parsed.colours) : 0;
  *capabilities = std::move(c);
  return true;
}

// Searches TERMINFO, then .terminfo under HOME, then the TERMINFO_DIRS list or, when that is unset
// or empty, the system folders. If nothing is found the result is a default one, without fromEntry
// set by an entry.
TerminalCapabilities TerminalCapabilitiesFor(const char* term) {
  TerminalCapabilities capabilities;
  if (!SafeName(term)) return capabilities;
  if (const char* own = std::getenv("TERMINFO"); own && own[0] != '\0')
    if (TryFolder(own, term, &capabilities)) return capabilities;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    if (TryFolder(std::string(home) + "/.terminfo", term, &capabilities)) return capabilities;
  if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs && dirs[0] != '\0') {
    std::string_view list(dirs);
    for (;;) {
      size_t colon = list.find(':');
      std::string folder(list.substr(0, colon));
      // An empty element stands for the system folders: "/a::/b" tries /a, the system folders,
      // then /b. A list without an empty element never reaches them through this loop.
      if (folder.empty() ? TrySystemFolders(term, &capabilities) : TryFolder(folder, term, &capabilities))
        return capabilities;
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
    return TerminalCapabilities{};
  }
  if (TrySystemFolders(term, &capabilities)) return capabilities;
  return TerminalCapabilities{};
}

}  // namespace dovrelt

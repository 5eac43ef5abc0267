// The per-user error key as a text file: resolving its place, the merging
// writer (signal-safe) and the reader.
#include "platform/user_store.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/config_directory.hpp"
#include "platform/platform_state.hpp"
#include "platform/posix/posix_signal_path_state.hpp"
#include "platform/posix/posix_system_calls.hpp"
#include "platform/shift_jis_path.hpp"
#include "platform/signal_safe_output.hpp"

namespace dovrelt {
namespace {

// ---- where the store lives ---------------------------------------------------

constexpr size_t kPathCapacity = UserStorePlace::kPathCapacity;

UserStorePlace& Place() { return CurrentPlatformState().userStore; }

// An empty path stands for having no store: writes are refused then. The spare 32 bytes cover the
// ".tmp." of WriteMerged, the process number's digits and the ending null, so its temporary name
// fits a buffer of the same capacity.
void SetPath(const std::string& path) {
  if (path.size() + 32 >= kPathCapacity) {  // room for the temporary name
    Place().path[0] = '\0';
    return;
  }
  std::memcpy(Place().path, path.c_str(), path.size() + 1);
}

// ---- signal-safe helpers -----------------------------------------------------

// An output buffer in front of one file descriptor.
using Sink = StoreSink;

// Hexadecimal digits without snprintf (not signal-safe).
size_t FormatHex64(uint64_t n, char* out) {
  static const char kHex[] = "0123456789abcdef";
  out[0] = '0';
  out[1] = 'x';
  // Takes four bits at a time from the top down, leading zeros included, so 255 gives
  // 0x00000000000000ff. No null is written; the caller uses the returned length.
  for (int i = 0; i < 16; ++i) out[2 + i] = kHex[(n >> (60 - 4 * i)) & 0xF];
  return 18;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameName(const char* a, size_t aLength, const char* b, size_t bLength) {
  return EqualIgnoringAsciiCase(std::string_view(a, aLength), std::string_view(b, bLength));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// At least one blank follows the text even when it fills the width, because the reader splits
// name, type and value at blanks. "sz" with width 5 takes six characters.
void PutPadded(Sink& sink, const char* text, size_t width) {
  size_t n = std::strlen(text);
  sink.Put(text, n);
  sink.Put(' ');
  for (; n < width; ++n) sink.Put(' ');
}

// Writes one line in the form FindValue, UnquoteText and ParseNumber read back. Control bytes
// become \x and two hex digits, so a newline inside a text is stored as \x0a and cannot end the
// line early. Bytes above 0x7F pass through unchanged, which keeps UTF-8 intact.
void PutValue(Sink& sink, const StoreValue& value) {
  PutPadded(sink, value.name, 6);
  char digits[24];
  switch (value.type) {
    case StoreValueType::Text: {
      PutPadded(sink, "sz", 5);
      sink.Put('"');
      for (size_t i = 0; i < value.textLength; ++i) {
        unsigned char c = static_cast<unsigned char>(value.text[i]);
        if (c == '"' || c == '\\') {
          sink.Put('\\');
          sink.Put(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
          static const char kHex[] = "0123456789abcdef";
          char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
          sink.Put(escape, 4);
        } else {
          sink.Put(static_cast<char>(c));
        }
      }
      sink.Put('"');
      break;
    }
    case StoreValueType::Dword:
      PutPadded(sink, "dword", 5);
      // The mask keeps the number within the limit ReadStoreNumber sets for a dword; 0x100000005
      // is stored as 5.
      sink.Put(digits, FormatDecimal(value.number & 0xFFFFFFFFu, digits));
      break;
    case StoreValueType::Qword:
      PutPadded(sink, "qword", 5);
      sink.Put(digits, FormatHex64(value.number, digits));
      break;
  }
  sink.Put('\n');
}

// Creates the missing folders above `path` (its last component is the file).
void MakeParentFolders(const char* path) {
  char folder[kPathCapacity];
  size_t length = std::strlen(path);
  std::memcpy(folder, path, length + 1);
  // Starts at 1 to skip the root's slash. For /a/b/file the string is cut at the later slashes in
  // turn, making /a and then /a/b.
  for (size_t i = 1; i < length; ++i) {
    if (folder[i] != '/') continue;
    folder[i] = '\0';
    SysMakeFolder(folder, 0700);  // EEXIST and the rest: the open below decides
    folder[i] = '/';
  }
}

// The existing file's text: the tail of a file larger than this is given up.
// Signal-path state (posix_signal_path_state.hpp).
auto& g_old = g_posixSignalPath.storeOld;
volatile sig_atomic_t& g_busy = g_posixSignalPath.storeBusy;
Sink& g_sink = g_posixSignalPath.storeSink;

const char kHeader[] =
    "# Dovrelt runtime error key (per user). Written by the runtime; every change\n"
    "# replaces the whole file. One value a line: NAME TYPE VALUE, TYPE being\n"
    "# sz (text in double quotes, UTF-8), dword (32-bit) or qword (64-bit).\n";

// Builds the new content in a temporary file and renames it over the store, so a reader finds
// either the old file or the finished new one. Needs a non-empty path, count within
// kStoreWriteLimit and g_busy held, since g_old and g_sink are shared.
bool WriteMerged(const StoreValue* values, size_t count) {
  const char* path = Place().path;
  size_t oldLength = 0;
  // A store that does not exist yet leaves oldLength at 0, and the new file then holds just the
  // header and the given values.
  int in = SysOpen(path, O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    while (oldLength < sizeof g_old) {
      ssize_t n = SysRead(in, g_old + oldLength, sizeof g_old - oldLength);
      if (n <= 0) break;
      oldLength += static_cast<size_t>(n);
    }
    SysClose(in);
  }

  MakeParentFolders(path);
  char temporary[kPathCapacity];
  size_t pathLength = std::strlen(path);
  std::memcpy(temporary, path, pathLength);
  // The temporary file sits in the store's own folder because rename cannot cross file systems.
  // The process number keeps two processes from writing to the same one.
  std::memcpy(temporary + pathLength, ".tmp.", 5);
  size_t t = pathLength + 5;
  t += FormatDecimal(static_cast<uint64_t>(PosixSystemCalls().getpid()), temporary + t);
  temporary[t] = '\0';

  int fd = SysOpen(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  Sink& sink = g_sink;
  // The sink outlives the call, so what an earlier write left in it is reset here.
  sink.fd = fd;
  sink.ok = true;
  sink.used = 0;
  sink.Put(kHeader);

  // Marks the values already put out, so that a name found on several old lines is written once.
  bool written[kStoreWriteLimit] = {};
  size_t at = 0;
  while (at < oldLength) {
    size_t end = at;
    while (end < oldLength && g_old[end] != '\n') ++end;
    const char* line = g_old + at;
    size_t lineLength = end - at;
    // With the buffer full, an unended last line may be only part of a line. In a shorter file
    // such a line is whole and is kept, gaining its newline.
    if (end == oldLength && end == sizeof g_old) break;  // cut off: dropped
    at = end + 1;
    size_t nameStart = 0;
    while (nameStart < lineLength && IsBlank(line[nameStart])) ++nameStart;
    // Old comment lines are dropped along with blank ones; otherwise the header just written would
    // pile up with each change.
    if (nameStart == lineLength || line[nameStart] == '#' || line[nameStart] == '\r') continue;
    size_t nameEnd = nameStart;
    while (nameEnd < lineLength && !IsBlank(line[nameEnd])) ++nameEnd;
    bool replaced = false;
    for (size_t i = 0; i < count; ++i) {
      if (SameName(line + nameStart, nameEnd - nameStart, values[i].name, std::strlen(values[i].name))) {
        // The new value takes the place of the first line with its name; later lines with that
        // name are left out.
        if (!written[i]) PutValue(sink, values[i]);
        written[i] = true;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // Lines of other names are copied byte for byte, even if their type is unknown here.
      sink.Put(line, lineLength);
      sink.Put('\n');
    }
  }
  // Values that had no line in the old file are appended in the order given.
  for (size_t i = 0; i < count; ++i)
    if (!written[i]) PutValue(sink, values[i]);
  sink.Flush();

  // The data must reach the disk before the rename, or a crash could leave the store's name on an
  // incomplete file. A failed close counts as a failed write too.
  bool ok = sink.ok && SysSync(fd) == 0;
  if (SysClose(fd) != 0) ok = false;
  if (ok && SysRename(temporary, path) == 0) return true;
  SysUnlink(temporary);
  return false;
}

// ---- reading -------------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Both views point into the file text handed to FindValue, so that string must outlive them.
struct ParsedValue {
  std::string_view type;
  std::string_view value;  // the rest of the line, blanks trimmed
};

// Finds the first line that sets `name`.
bool FindValue(std::string_view file, std::string_view name, ParsedValue* found) {
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    size_t p = 0;
    while (p < line.size() && IsBlank(line[p])) ++p;
    if (p == line.size() || line[p] == '#') continue;
    size_t nameEnd = p;
    while (nameEnd < line.size() && !IsBlank(line[nameEnd])) ++nameEnd;
    // The first matching line wins, ASCII case ignored, as in WriteMerged.
    if (!SameName(line.data() + p, nameEnd - p, name.data(), name.size())) continue;
    p = nameEnd;
    while (p < line.size() && IsBlank(line[p])) ++p;
    size_t typeEnd = p;
    while (typeEnd < line.size() && !IsBlank(line[typeEnd])) ++typeEnd;
    found->type = line.substr(p, typeEnd - p);
    p = typeEnd;
    while (p < line.size() && IsBlank(line[p])) ++p;
    found->value = line.substr(p);
    return true;
  }
  return false;
}

// Reverses the escapes of PutValue: \x and two hex digits give one byte, and a backslash before
// any other character gives that character. On false, the output may hold a partly decoded text.
bool UnquoteText(std::string_view quoted, std::string* text) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  text->clear();
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '"') return false;
    if (c != '\\') {
      text->push_back(c);
      continue;
    }
    // A body ending in a lone backslash means the closing quote was itself escaped, so the text
    // has no end.
    if (++i == body.size()) return false;
    if (body[i] != 'x') {
      text->push_back(body[i]);
      continue;
    }
    if (i + 2 >= body.size()) return false;
    int hi = HexDigit(body[i + 1]);
    int lo = HexDigit(body[i + 2]);
    if (hi < 0 || lo < 0) return false;
    text->push_back(static_cast<char>(hi * 16 + lo));
    // Skips the two digits; the loop's own step passes the x.
    i += 2;
  }
  return true;
}

// Reads decimal, or hexadecimal after 0x. The output is set only on success.
bool ParseNumber(std::string_view text, uint64_t limit, uint64_t* number) {
  if (text.empty()) return false;
  uint64_t n = 0;
  int base = 10;
  size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && LowerAscii(text[1]) == 'x') {
    base = 16;
    i = 2;
  }
  for (; i < text.size(); ++i) {
    int d = HexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    // Tests before multiplying, so n cannot wrap. With limit 4294967295 and n 429496729, a next
    // digit 5 passes, but 6 lowers the quotient to 429496728 and is refused.
    if (n > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *number = n;
  return true;
}

}  // namespace

// Uses getenv and std::string, which are not signal-safe, so it has to run before a signal handler
// writes to the store. An empty environment variable counts as unset.
void PrepareUserStore() {
  Place().prepared = true;
  const char* direct = std::getenv("DOVRELT_ERROR_RECORD");
  if (direct && direct[0] != '\0') {
    SetPath(direct);
    return;
  }
  std::string folder = UserConfigDirectory();
  SetPath(folder.empty() ? std::string() : folder + "/error-record");
}

std::string UserStorePath() {
  if (!Place().prepared) PrepareUserStore();
  return Place().path;
}

// A signal handler that interrupts a write finds g_busy set and gets false, instead of overwriting
// the shared buffers halfway.
bool WriteUserStoreValues(const StoreValue* values, size_t count) {
  if (!Place().prepared) PrepareUserStore();
  if (Place().path[0] == '\0' || count > kStoreWriteLimit || g_busy) return false;
  g_busy = 1;
  // A handler must leave errno as the interrupted code had it.
  int savedErrno = errno;
  bool ok = WriteMerged(values, count);
  errno = savedErrno;
  g_busy = 0;
  return ok;
}

// WrongType also covers an sz value whose quoting or escapes are malformed.
StoreRead ReadStoreText(const std::string& path, std::string_view name, std::string* text) {
  std::string file;
  if (!ReadWholeFile(path, &file)) return StoreRead::NoFile;
  ParsedValue found;
  if (!FindValue(file, name, &found)) return StoreRead::NoValue;
  if (found.type != "sz" || !UnquoteText(found.value, text)) return StoreRead::WrongType;
  return StoreRead::Ok;
}

StoreRead ReadStoreNumber(const std::string& path, std::string_view name, uint64_t* number) {
  std::string file;
  if (!ReadWholeFile(path, &file)) return StoreRead::NoFile;
  ParsedValue found;
  if (!FindValue(file, name, &found)) return StoreRead::NoValue;
  // Any type other than dword or qword gives limit 0 and so WrongType, without parsing. A dword of
  // 4294967296 is WrongType as well, being over its limit.
  uint64_t limit = found.type == "dword" ? 0xFFFFFFFFu : found.type == "qword" ? ~uint64_t{0} : 0;
  if (limit == 0 || !ParseNumber(found.value, limit, number)) return StoreRead::WrongType;
  return StoreRead::Ok;
}

}  // namespace dovrelt

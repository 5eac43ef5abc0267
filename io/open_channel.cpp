// `OpenChannel`: binds a file number to a file or device, with every check in
// its fixed order. A failed open raises and leaves the number unbound and
// the table as it was; nothing it took (slot, buffers, handle) is kept.
#include <cstring>
#include <new>

#include "io/channel_table.hpp"
#include "io/output_buffering.hpp"
#include "io/map_os_error.hpp"
#include "io/raise_sites.hpp"
#include "platform/os_error.hpp"
#include "io/text_to_number.hpp"
#include "platform/file_system.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

struct ModeRule {
  ChannelKind kind;
  FileAccess access;
  FileCreation creation;
};

// By mode code; the default record mode has become `RecordReadWrite` before
// this table is consulted.
constexpr ModeRule kModeRules[12] = {
    {ChannelKind::RecordFile, FileAccess::ReadWrite, FileCreation::OpenOrCreate},
    {ChannelKind::InputFile, FileAccess::Read, FileCreation::OpenExisting},
    {ChannelKind::OutputFile, FileAccess::Write, FileCreation::CreateNew},
    {ChannelKind::AppendFile, FileAccess::ReadWrite, FileCreation::OpenOrCreate},
    {ChannelKind::RecordFile, FileAccess::Read, FileCreation::OpenExisting},
    {ChannelKind::RecordFile, FileAccess::Write, FileCreation::OpenOrCreate},
    {ChannelKind::RecordFile, FileAccess::ReadWrite, FileCreation::OpenOrCreate},
    {ChannelKind::RecordFile, FileAccess::ReadWrite, FileCreation::OpenExisting},
    {ChannelKind::BinaryReadFile, FileAccess::Read, FileCreation::OpenExisting},
    {ChannelKind::BinaryWriteFile, FileAccess::Write, FileCreation::CreateNew},
    {ChannelKind::BinaryReadWriteFile, FileAccess::ReadWrite, FileCreation::OpenOrCreate},
    {ChannelKind::OutputFile, FileAccess::Write, FileCreation::TruncateOrCreate},
};

bool IsRecordMode(OpenMode mode) {
  return mode == OpenMode::DefaultRecordMode || (mode >= OpenMode::RecordRead && mode <= OpenMode::RecordUpdate);
}

FileSharing SharingFor(uint16_t share) {
  switch (share) {
    case ShareRead: return FileSharing::Read;
    case ShareWrite: return FileSharing::Write;
    case ShareReadWrite: return FileSharing::ReadWrite;
    default: return FileSharing::None;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the name starts with one of the device names whose options may
// follow in parentheses ("LPT1:" to "LPT3:", "COM0:" to "COM4:").
bool StartsWithOptionDevice(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  char a = Upper(name[0]), b = Upper(name[1]), c = Upper(name[2]), digit = name[3];
  if (a == 'L' && b == 'P' && c == 'T') return digit >= '1' && digit <= '3';
  if (a == 'C' && b == 'O' && c == 'M') return digit >= '0' && digit <= '4';
  return false;
}

// Splits a trailing "(...)" off `name`. A name that does not end in ')' has
// no such part. Returns false when the parentheses do not pair up.
bool SplitParenthesised(std::string_view& name, std::string_view& part, bool& present) {
  present = false;
  if (name.empty() || name.back() != ')') return true;
  size_t open = name.rfind('(');
  if (open == std::string_view::npos) return false;
  std::string_view inside = name.substr(open + 1, name.size() - open - 2);
  if (inside.find_first_of("()") != std::string_view::npos) return false;
  part = inside;
  present = true;
  name = name.substr(0, open);
  return true;
}

// Reads the whole text as a 16-bit integer (blanks around it allowed).
bool ReadWholeInteger(std::string_view text, int32_t& value) {
  size_t position = 0;
  TypedValue result;
  if (ParseTyped(text.data(), text.size(), &position, kRequestInt16, &result) != kRequestInt16) return false;
  while (position < text.size() && text[position] == ' ') ++position;
  if (position != text.size()) return false;
  value = static_cast<int32_t>(result.value);
  return true;
}

// `ResolveDriveNumber`: a numbered drive ("3:") becomes its letter ("D:").
// Writes the resolved name into `out` (room for the name) and returns its
// length, or raises 5.
size_t ResolveDriveNumber(std::string_view name, char* out) {
  size_t colon = name.find(':');
  std::memcpy(out, name.data(), name.size());
  if (colon == std::string_view::npos) return name.size();
  std::string_view part = name.substr(0, colon);
  if (part.size() == 1 && IsLetter(part[0])) return name.size();
  if (!part.empty() && IsDigit(part[0])) {
    if (part.size() >= 2 && !IsDigit(part[1])) return name.size();
    int32_t drive = 0;
    if (!ReadWholeInteger(part, drive) || drive < 0 || drive > 25) RaiseRuntimeError(error_code::kBadArgument, kOpenFailed);
    out[0] = static_cast<char>('A' + drive);
    std::memcpy(out + 1, name.data() + colon, name.size() - colon);
    return 1 + name.size() - colon;
  }
  RaiseRuntimeError(error_code::kBadArgument, kOpenFailed);
  return 0;
}

size_t FirstEmptyFileSlot() {
  for (size_t i = kDeviceSlotCount; i < kChannelSlotCount; ++i) {
    if (!ChannelSlotAt(i).IsFile()) return i;
  }
  return 0;
}

// Closes a handle unless the open got through; a file the open made new is
// removed again, so a failed open leaves no empty file behind.
class HandleGuard {
 public:
  explicit HandleGuard(FileOperation operation) : operation_(operation) {}
  ~HandleGuard() {
    if (handle_ != kNoFileHandle) Undo();
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  FileHandle& handle() { return handle_; }
  FileHandle Release() {
    FileHandle h = handle_;
    handle_ = kNoFileHandle;
    return h;
  }
  // The file behind the handle was created by this open.
  void Created(const FullName* name) { created_ = name; }
  // The operating system's failure, after the handle is closed.
  [[noreturn]] void Fail(int error) {
    Undo();
    RaiseOsError(error, kOpenFailed, operation_);
  }

 private:
  void Undo() {
    FileSystem& files = CurrentFileSystem();
    files.Close(Release());
    if (created_) files.Delete(*created_);
    created_ = nullptr;
  }

  FileOperation operation_;
  FileHandle handle_ = kNoFileHandle;
  const FullName* created_ = nullptr;
};

}  // namespace

void OpenChannel(std::string_view name, OpenMode openMode, uint16_t share, uint16_t fileNumber,
                 std::optional<uint16_t> recordLength) {
  // 1-2: the name's length and the number.
  if (name.size() > kMaxFullPathBytes) RaiseRuntimeError(error_code::kBadFileName, kOpenNameTooLong);
  if (fileNumber == 0 || fileNumber > kHighestFileNumber) RaiseRuntimeError(error_code::kBadFileNumber, kOpenNumberRange);
  if (BoundSlot(fileNumber) != nullptr) RaiseRuntimeError(error_code::kFileAlreadyOpen, kOpenNumberBound);

  // 3: mode and sharing.
  OpenMode mode = openMode;
  if (mode > OpenMode::ReplaceOutput) RaiseRuntimeError(error_code::kBadFileMode, kOpenModeRange);
  const bool recordMode = IsRecordMode(mode);
  if (mode == OpenMode::DefaultRecordMode) {
    if (share != ShareDefault) RaiseRuntimeError(error_code::kBadFileMode, kOpenRecordModeShared);
    mode = OpenMode::RecordReadWrite;
    share = ShareReadWrite;
  } else if (mode == OpenMode::SequentialInput) {
    if (share == ShareWrite) RaiseRuntimeError(error_code::kBadFileMode, kOpenInputSharing);
    if (share == ShareDefault) share = ShareReadWrite;
  } else if (mode == OpenMode::NewOutput || mode == OpenMode::AppendOutput || mode == OpenMode::ReplaceOutput) {
    if (share == ShareWrite || share == ShareReadWrite) RaiseRuntimeError(error_code::kBadFileMode, kOpenOutputSharing);
    if (share == ShareDefault) share = ShareRead;
  } else if (mode == OpenMode::RecordUpdate) {
    share = ShareReadWrite;
  } else if (share == ShareDefault) {
    share = ShareReadWrite;
  }

  // 4: the record length.
  uint16_t length = kDefaultRecordLength;
  if (recordLength) {
    if (!recordMode) RaiseRuntimeError(error_code::kBadFileMode, kOpenLengthForMode);
    if (*recordLength < 1 || *recordLength > kMaxRecordLength) RaiseRuntimeError(error_code::kBadArgument, kOpenLengthRange);
    length = *recordLength;
  }

  // 5-6: device options or a record length in parentheses; the empty name.
  std::string_view parenthesised;
  bool hasParenthesised = false;
  if (StartsWithOptionDevice(name) || (recordMode && !recordLength)) {
    if (!SplitParenthesised(name, parenthesised, hasParenthesised)) RaiseRuntimeError(error_code::kBadArgument, kOpenFailed);
  }
  if (name.empty()) RaiseRuntimeError(error_code::kBadFileName, kOpenFailed);

  // 7: devices.
  int device = DeviceSlotIndex(name);
  if (device >= 0) {
    const ChannelSlot& slot = ChannelSlotAt(static_cast<size_t>(device));
    bool allowed = true;
    switch (slot.device) {
      case DeviceKind::Keyboard: allowed = mode == OpenMode::SequentialInput; break;
      case DeviceKind::Screen:
      case DeviceKind::Printer: allowed = mode == OpenMode::NewOutput; break;
      default: break;
    }
    if (!allowed) RaiseRuntimeError(error_code::kBadFileMode, kOpenFailed);
    BindFileNumber(fileNumber, static_cast<size_t>(device));
    return;
  }

  // 8-9: the drive, the record length of the name, wildcards.
  char resolved[kMaxFullPathBytes + 1];
  size_t resolvedLength = ResolveDriveNumber(name, resolved);
  std::string_view fileName(resolved, resolvedLength);
  if (recordMode && hasParenthesised) {
    int32_t value = 0;
    if (!ReadWholeInteger(parenthesised, value) || value < 1 || value > kMaxRecordLength) {
      RaiseRuntimeError(error_code::kBadArgument, kOpenFailed);
    }
    length = static_cast<uint16_t>(value);
  }
  if (fileName.find_first_of("?*") != std::string_view::npos) RaiseRuntimeError(error_code::kBadFileName, kOpenFailed);

  // 10: a file slot, with its state and buffers.
  size_t slotIndex = FirstEmptyFileSlot();
  if (slotIndex == 0) RaiseRuntimeError(error_code::kTooManyFiles, kOpenFailed);
  const ModeRule& rule = kModeRules[static_cast<size_t>(mode)];
  std::unique_ptr<FileState> state(new (std::nothrow) FileState);
  if (!state) RaiseRuntimeError(error_code::kOutOfMemory, kOpenFailed);
  state->readAhead.bytes.reset(new (std::nothrow) char[kReadAheadSize]);
  if (!state->readAhead.bytes) RaiseRuntimeError(error_code::kOutOfMemory, kOpenFailed);
  if (rule.kind == ChannelKind::RecordFile) {
    state->recordBuffer.reset(new (std::nothrow) char[length]);
    if (!state->recordBuffer) RaiseRuntimeError(error_code::kOutOfMemory, kOpenFailed);
    state->recordLength = length;
  }
  state->openMode = mode;
  if ((rule.kind == ChannelKind::OutputFile || rule.kind == ChannelKind::AppendFile) && OutputBufferSize() != 0) {
    state->outputBuffer.reset(new (std::nothrow) char[OutputBufferSize()]);
    if (!state->outputBuffer) RaiseRuntimeError(error_code::kOutOfMemory, kOpenFailed);
    state->outputCapacity = static_cast<uint32_t>(OutputBufferSize());
  }

  // 11-12: the absolute name, the open. Bytes other channels hold back are
  // written first: this channel may be the same file, and its size and last
  // byte are read below.
  FlushAllOutput(kOpenFailed);
  FileSystem& files = CurrentFileSystem();
  FullName fullName;
  if (int error = files.FullPath(fileName, fullName)) RaiseOsError(error, kOpenFailed);
  // A failure to read an existing file is a read fault; one that may create
  // or change a file is a write fault.
  const FileOperation operation =
      rule.creation == FileCreation::OpenExisting && rule.access == FileAccess::Read ? FileOperation::Read
                                                                                     : FileOperation::Write;
  HandleGuard guard(operation);
  if (int error = files.Open(fullName, rule.access, SharingFor(share), rule.creation, guard.handle())) {
    RaiseOsError(error, kOpenFailed, operation);
  }
  if (rule.creation == FileCreation::CreateNew) guard.Created(&fullName);

  // 13: size and position; an append replaces a final end-of-file mark.
  uint64_t size = 0;
  if (int error = files.Size(guard.handle(), size)) guard.Fail(error);
  if (size > UINT32_MAX) guard.Fail(FileTooLargeOsError());
  if (rule.kind == ChannelKind::AppendFile && size > 0) {
    char last = 0;
    size_t got = 0;
    if (int error = files.Seek(guard.handle(), size - 1)) guard.Fail(error);
    if (int error = files.Read(guard.handle(), &last, 1, got)) guard.Fail(error);
    if (got == 1 && static_cast<unsigned char>(last) == kEndOfFileMark) --size;
    if (int error = files.Seek(guard.handle(), size)) guard.Fail(error);
    state->position = static_cast<uint32_t>(size);
  }
  state->size = static_cast<uint32_t>(size);
  state->handlePosition = state->position;

  // 14-15: the slot is filled and the number bound.
  ChannelSlot& slot = ChannelSlotAt(slotIndex);
  std::memcpy(slot.fullPath, fullName.shiftJis.data(), fullName.shiftJis.size());
  slot.fullPath[fullName.shiftJis.size()] = '\0';
  slot.kind = rule.kind;
  slot.handle = guard.Release();
  slot.state = std::move(state);
  BindFileNumber(fileNumber, slotIndex);
}

void OpenChannel(OpenMode mode, uint16_t share, uint16_t fileNumber, std::optional<uint16_t> recordLength) {
  TakenString name = TakeString();
  OpenChannel(name.bytes(), mode, share, fileNumber, recordLength);
}

}  // namespace dovrelt

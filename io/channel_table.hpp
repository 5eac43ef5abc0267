// The `ChannelTable`: every file number the program uses, bound to a slot.
// 271 slots: the 15 device slots that exist from start-up (0 "KYBD:",
// 1 "SCRN:", 2..9 printers, 10..14 serial ports) and the 256 file slots
// 15..270. The `FileNumberMap` binds each file number 1..255 to at most one
// slot. A file slot in use holds an open handle and its `FileState` from the
// open to the close; nothing else creates or releases them.
//
// The statements reach the table through the operations declared here:
// `OpenChannel`, `CloseChannels`, `CloseAllChannels`, `DeleteNamedFile`, and
// `BoundSlot` for the output and input statements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/file_system.hpp"

namespace dovrelt {

enum class ChannelKind : uint32_t {
  Empty = 0,  // an unused file slot, or a device slot
  InputFile = 1,
  OutputFile = 2,
  AppendFile = 3,
  RecordFile = 4,
  BinaryReadFile = 6,
  BinaryWriteFile = 7,
  BinaryReadWriteFile = 8,
};

enum class DeviceKind : uint8_t { None, Keyboard, Screen, Printer, SerialPort };

// `OpenMode` codes; a code above 11 is representable so that it can be refused.
enum class OpenMode : uint16_t {
  DefaultRecordMode = 0,
  SequentialInput = 1,
  NewOutput = 2,
  AppendOutput = 3,
  RecordRead = 4,
  RecordWrite = 5,
  RecordReadWrite = 6,
  RecordUpdate = 7,
  BinaryRead = 8,
  BinaryNewWrite = 9,
  BinaryReadWrite = 10,
  ReplaceOutput = 11,
};

// `ShareMode` codes: what other channels may do with the file meanwhile.
enum ShareMode : uint16_t {
  ShareDefault = 0,  // the mode's own default
  ShareRead = 1,
  ShareWrite = 2,
  ShareReadWrite = 3,
  ShareNone = 4,  // and any other code
};

inline constexpr size_t kDeviceSlotCount = 15;
inline constexpr size_t kFileSlotCount = 256;
inline constexpr size_t kChannelSlotCount = kDeviceSlotCount + kFileSlotCount;
inline constexpr uint16_t kHighestFileNumber = 255;
inline constexpr size_t kReadAheadSize = 32768;
inline constexpr uint16_t kDefaultRecordLength = 256;
inline constexpr uint16_t kMaxRecordLength = 2048;
inline constexpr unsigned char kEndOfFileMark = 0x1A;

// The bytes of the file [start, start + length) as last read.
struct ReadAheadBuffer {
  std::unique_ptr<char[]> bytes;  // kReadAheadSize bytes
  uint32_t start = 0;
  uint32_t length = 0;
};

struct FileState {
  OpenMode openMode = OpenMode::DefaultRecordMode;
  uint32_t size = 0;      // as far as this channel knows: at open, raised by writes
  uint32_t position = 0;  // of the next byte read or written
  uint16_t lineWidth = 0;     // 0: no limit (nothing changes it for a file)
  uint16_t outputColumn = 0;  // where the next output byte lands
  uint16_t recordLength = 0;  // record modes only
  std::unique_ptr<char[]> recordBuffer;
  ReadAheadBuffer readAhead;
  // Where the handle's own file pointer is, so that a seek is made only when
  // it differs from the position.
  uint64_t handlePosition = 0;
  // Buffered output (output_buffering.hpp): the last `pendingLength` bytes
  // before `position` are in `outputBuffer`, not yet in the file.
  std::unique_ptr<char[]> outputBuffer;
  uint32_t outputCapacity = 0;
  uint32_t pendingLength = 0;
};

struct ChannelSlot {
  ChannelKind kind = ChannelKind::Empty;
  DeviceKind device = DeviceKind::None;
  const char* deviceName = nullptr;      // device slots only
  char fullPath[kMaxFullPathBytes + 1] = {};  // Shift-JIS, zero-terminated
  FileHandle handle = kNoFileHandle;
  std::unique_ptr<FileState> state;

  bool IsFile() const { return kind != ChannelKind::Empty; }
};

// The slot bound to `fileNumber`, or nullptr (also for numbers outside 1..255).
// (Inline: every output and input statement asks it. The table stays in
// channel_table.cpp; these constants point into it.)
namespace channel_table_state {
extern ChannelSlot* const slots;             // kChannelSlotCount slots
extern const int16_t* const fileNumberMap;  // by file number 0..255; -1: unbound
}  // namespace channel_table_state

inline ChannelSlot* BoundSlot(uint16_t fileNumber) {
  if (fileNumber == 0 || fileNumber > kHighestFileNumber) return nullptr;
  const int16_t index = channel_table_state::fileNumberMap[fileNumber];
  return index < 0 ? nullptr : &channel_table_state::slots[static_cast<size_t>(index)];
}

// A slot of the table by index 0..270 (tests and diagnostics).
ChannelSlot& ChannelSlotAt(size_t index);

// Binding, for the open and close operations.
void BindFileNumber(uint16_t fileNumber, size_t slotIndex);
void UnbindFileNumber(uint16_t fileNumber);

// The device slot named `name` (compared without regard to letter case), or
// -1. Names of printers and serial ports may be followed by nothing else.
int DeviceSlotIndex(std::string_view name);

// ---- the operations ----------------------------------------------------------

// Opens the file or device named by the string on top of the string stack
// (taken and released) on `fileNumber`. Raises on every failure; on success
// the number is bound.
void OpenChannel(OpenMode mode, uint16_t share, uint16_t fileNumber, std::optional<uint16_t> recordLength);
void OpenChannel(std::string_view name, OpenMode mode, uint16_t share, uint16_t fileNumber,
                 std::optional<uint16_t> recordLength);

// Closes the listed numbers in list order (an unbound one is skipped; 0 or a
// number above 255 raises 50); an empty list closes all.
void CloseChannels(std::initializer_list<uint16_t> fileNumbers);
void CloseChannels(std::span<const uint16_t> fileNumbers);

// Closes 1..255 in ascending order. Never raises: the end of the run calls it.
void CloseAllChannels();

// Deletes the file named by the string on top of the string stack, unless it
// is open.
void DeleteNamedFile();
void DeleteNamedFile(std::string_view name);

}  // namespace dovrelt

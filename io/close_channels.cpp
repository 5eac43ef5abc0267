// `CloseChannels` and `CloseAllChannels`: unbinding file numbers and closing
// their file slots. Every text file this system writes gets its single
// `EndOfFileMark` here, after its last line (and after the bytes its output
// buffer still held). A closing statement whose file did not get all its
// bytes or its mark (the disk full, a write fault) reports a write fault
// once every listed number is closed, so a file left incomplete does not go
// unnoticed; closing all at the end of the run reports nothing.
#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/output_buffering.hpp"
#include "io/raise_sites.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

// Returns the first failure that kept bytes or the mark out of the file (0
// for none).
int CloseFileSlot(ChannelSlot& slot) {
  FileSystem& files = CurrentFileSystem();
  FileState* state = slot.state.get();
  int error = 0;
  if (state && (slot.kind == ChannelKind::OutputFile || slot.kind == ChannelKind::AppendFile)) {
    error = WritePendingOutput(slot);
    const char mark = static_cast<char>(kEndOfFileMark);
    size_t written = 0;
    int markError = 0;
    if (state->handlePosition != state->position) markError = files.Seek(slot.handle, state->position);
    if (!markError) markError = files.Write(slot.handle, &mark, 1, written);
    if (!error) error = markError;
  }
  files.Close(slot.handle);
  slot.handle = kNoFileHandle;
  slot.kind = ChannelKind::Empty;
  slot.state.reset();
  slot.fullPath[0] = '\0';
  return error;
}

int CloseNumber(uint16_t fileNumber) {
  ChannelSlot* slot = BoundSlot(fileNumber);
  if (slot == nullptr) return 0;
  UnbindFileNumber(fileNumber);
  // A device slot stays; it only loses this number.
  return slot->IsFile() ? CloseFileSlot(*slot) : 0;
}

}  // namespace

void CloseChannels(std::span<const uint16_t> fileNumbers) {
  if (fileNumbers.empty()) {
    CloseAllChannels();
    return;
  }
  int failed = 0;
  for (uint16_t fileNumber : fileNumbers) {
    if (fileNumber == 0 || fileNumber > kHighestFileNumber) {
      RaiseRuntimeError(error_code::kBadFileNumber, kCloseNumberRange);
    }
    int error = CloseNumber(fileNumber);
    if (!failed) failed = error;
  }
  if (failed) RaiseOsError(failed, kCloseWriteFailed, FileOperation::Write);
}

void CloseChannels(std::initializer_list<uint16_t> fileNumbers) {
  CloseChannels(std::span<const uint16_t>(fileNumbers.begin(), fileNumbers.size()));
}

void CloseAllChannels() {
  FlushAllOutputQuietly();
  for (uint16_t fileNumber = 1; fileNumber <= kHighestFileNumber; ++fileNumber) CloseNumber(fileNumber);
}

}  // namespace dovrelt

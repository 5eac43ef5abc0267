// `CloseChannels` and `CloseAllChannels`: unbinding file numbers and closing
// their file slots. Every text file this system writes gets its single
// `EndOfFileMark` here, after its last line. Closing never fails visibly: a
// failed write of the mark or a failed close is not reported.
#include "io/channel_table.hpp"
#include "io/raise_sites.hpp"
#include "values/error_codes.hpp"
#include "io/output_buffering.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

void CloseFileSlot(ChannelSlot& slot) {
  FileSystem& files = CurrentFileSystem();
  FileState* state = slot.state.get();
  if (state && (slot.kind == ChannelKind::OutputFile || slot.kind == ChannelKind::AppendFile)) {
    const char mark = static_cast<char>(kEndOfFileMark);
    size_t written = 0;
    if (state->handlePosition == state->position || files.Seek(slot.handle, state->position) == 0) {
      files.Write(slot.handle, &mark, 1, written);
    }
  }
  files.Close(slot.handle);
  slot.handle = kNoFileHandle;
  slot.kind = ChannelKind::Empty;
  slot.state.reset();
  slot.fullPath[0] = '\0';
}

void CloseNumber(uint16_t fileNumber) {
  ChannelSlot* slot = BoundSlot(fileNumber);
  if (slot == nullptr) return;
  UnbindFileNumber(fileNumber);
  // A device slot stays; it only loses this number.
  if (slot->IsFile()) CloseFileSlot(*slot);
}

}  // namespace

void CloseChannels(std::span<const uint16_t> fileNumbers) {
  if (fileNumbers.empty()) {
    CloseAllChannels();
    return;
  }
  for (uint16_t fileNumber : fileNumbers) {
    if (fileNumber == 0 || fileNumber > kHighestFileNumber) RaiseRuntimeError(error_code::kBadFileNumber, kCloseNumberRange);
    // Buffered bytes that cannot be written are reported here, with the
    // channel still open (the end of the run then closes it).
    if (ChannelSlot* slot = BoundSlot(fileNumber); slot != nullptr && slot->IsFile()) {
      FlushSlotOutput(*slot, kPendingOutputLocation);
    }
    CloseNumber(fileNumber);
  }
}

void CloseChannels(std::initializer_list<uint16_t> fileNumbers) {
  CloseChannels(std::span<const uint16_t>(fileNumbers.begin(), fileNumbers.size()));
}

void CloseAllChannels() {
  FlushAllOutputQuietly();
  for (uint16_t fileNumber = 1; fileNumber <= kHighestFileNumber; ++fileNumber) CloseNumber(fileNumber);
}

}  // namespace dovrelt

// `DeleteNamedFile`: deletes a file by name unless a channel holds it open.
// The open check compares absolute names without regard to letter case, so
// a file open as "data.txt" is found also when it is named "DATA.TXT" or
// "sub\..\data.txt".
#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "platform/file_system.hpp"
#include "platform/os_error_number.hpp"
#include "platform/shift_jis_path.hpp"
#include "values/runtime_error.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

constexpr uint32_t kDeleteNameTooLong = 0x8601;
constexpr uint32_t kDeleteDevice = 0x8602;
constexpr uint32_t kDeleteMissing = 0x8603;
constexpr uint32_t kDeleteOpen = 0x8604;
constexpr uint32_t kDeleteFailed = 0x8605;
constexpr uint32_t kDeleteMemory = 0x8606;

}  // namespace

void DeleteNamedFile(std::string_view name) {
  if (name.size() > kMaxFullPathBytes) RaiseRuntimeError(55, kDeleteNameTooLong);
  if (DeviceSlotIndex(name) >= 0) RaiseRuntimeError(55, kDeleteDevice);

  FileSystem& files = CurrentFileSystem();
  FullName fullName;
  int error = files.FullPath(name, fullName);
  if (!error) error = files.Probe(fullName);
  if (error == OutOfMemoryOsError()) RaiseRuntimeError(7, kDeleteMemory);
  if (error) RaiseRuntimeError(63, kDeleteMissing);

  for (size_t i = kDeviceSlotCount; i < kChannelSlotCount; ++i) {
    const ChannelSlot& slot = ChannelSlotAt(i);
    if (slot.IsFile() && EqualIgnoringCaseShiftJis(slot.fullPath, fullName.shiftJis)) {
      RaiseRuntimeError(52, kDeleteOpen);
    }
  }

  if (int failed = files.Delete(fullName)) RaiseOsError(failed, kDeleteFailed);
}

void DeleteNamedFile() {
  TakenString name = TakeString();
  DeleteNamedFile(name.bytes());
}

}  // namespace dovrelt

// `DeleteNamedFile`: deletes a file by name unless a channel holds it open.
// The open check compares absolute names without regard to letter case, so
// a file open as "data.txt" is found also when it is named "DATA.TXT" or
// "sub\..\data.txt".
#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/raise_sites.hpp"
#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "platform/shift_jis_path.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
void DeleteNamedFile(std::string_view name) {
  if (name.size() > kMaxFullPathBytes) RaiseRuntimeError(error_code::kBadFileName, kDeleteNameTooLong);
  if (DeviceSlotIndex(name) >= 0) RaiseRuntimeError(error_code::kBadFileName, kDeleteDevice);

  FileSystem& files = CurrentFileSystem();
  FullName fullName;
  int error = files.FullPath(name, fullName);
  if (!error) error = files.Probe(fullName);
  if (KindOfOsError(error) == OsErrorKind::OutOfMemory) RaiseRuntimeError(error_code::kOutOfMemory, kDeleteMemory);
  if (error) RaiseRuntimeError(error_code::kFileNotFound, kDeleteMissing);

  for (size_t i = kDeviceSlotCount; i < kChannelSlotCount; ++i) {
    const ChannelSlot& slot = ChannelSlotAt(i);
    if (slot.IsFile() && EqualIgnoringCaseShiftJis(slot.fullPath, fullName.shiftJis)) {
      RaiseRuntimeError(error_code::kFileAlreadyOpen, kDeleteOpen);
    }
  }

  if (int failed = files.Delete(fullName)) RaiseOsError(failed, kDeleteFailed, FileOperation::Write);
}

void DeleteNamedFile() {
  TakenString name = TakeString();
  DeleteNamedFile(name.bytes());
}

}  // namespace dovrelt

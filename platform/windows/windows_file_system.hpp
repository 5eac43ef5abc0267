// The Windows backend of the file system (CreateFileW and friends).
#pragma once

#include "platform/file_system.hpp"

namespace dovrelt {

FileSystem& WindowsFileSystem();

}  // namespace dovrelt

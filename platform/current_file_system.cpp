// The file system of the run: the one a test installed, or the platform's
// own backend.
#include "platform/file_system.hpp"
#include "platform/platform_state.hpp"

namespace dovrelt {

FileSystem* SetFileSystem(FileSystem* fileSystem) {
  FileSystem* previous = &CurrentFileSystem();
  CurrentPlatformState().fileSystem = fileSystem ? fileSystem : &PlatformFileSystem();
  return previous;
}

}  // namespace dovrelt

// Formatted-output statements: target selection, then the picture statement.
#include "io/picture_targets.hpp"

#include "io/output_target.hpp"
#include "io/picture_statement.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {

void BeginPictureOnConsole(std::string_view picture) {
  BeginPicture(SelectConsoleOutput(0x6101, 0x6102), picture);
}

void BeginPictureOnFile(uint16_t fileNumber, std::string_view picture) {
  BeginPicture(SelectFileOutput(fileNumber, 0x6201, 0x6202), picture);
}

void BeginPictureOnConsole() {
  TakenString picture = TakeString();
  BeginPictureOnConsole(picture.bytes());
}

void BeginPictureOnFile(uint16_t fileNumber) {
  TakenString picture = TakeString();
  BeginPictureOnFile(fileNumber, picture.bytes());
}

}  // namespace dovrelt

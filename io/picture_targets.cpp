// Formatted-output statements: target selection, then the picture statement.
#include "io/picture_targets.hpp"

#include "io/output_target.hpp"
#include "io/picture_statement.hpp"
#include "io/raise_sites.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {

// Callers without a picture have it taken from the string stack, then share the overloads that
// select the target.
void BeginPictureOnConsole(std::string_view picture) {
  BeginPicture(SelectConsoleOutput(kPictureConsoleUnknown, kPictureConsoleGone), picture);
}

void BeginPictureOnConsole() {
  TakenString picture = TakeString();
  BeginPictureOnConsole(picture.bytes());
}

void BeginPictureOnFile(uint16_t fileNumber) {
  // Taken before the file number is checked, so error 50 or 57 finds it already off the stack.
  TakenString picture = TakeString();
  BeginPictureOnFile(fileNumber, picture.bytes());
}

}  // namespace dovrelt

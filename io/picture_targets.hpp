// The start of a formatted-output statement on the console or on a file
// number: the target is selected and checked as for any output statement,
// then the picture is handed to `BeginPicture` (io/picture_statement.hpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "io/output_target.hpp"
#include "io/picture_statement.hpp"
#include "io/raise_sites.hpp"

namespace dovrelt {

// The picture is the string on top of the string stack (taken and released).
// The console: 1000 at 0x6101 (no console) or 0x6102 (window gone).
void BeginPictureOnConsole();
void BeginPictureOnConsole(std::string_view picture);

// A file number: 50 at 0x6201 (outside 1..255), 57 at 0x6202 (not open).
void BeginPictureOnFile(uint16_t fileNumber);
// (Inline: the run begins several a cell.)
inline void BeginPictureOnFile(uint16_t fileNumber, std::string_view picture) {
  BeginPicture(SelectFileOutput(fileNumber, kPictureFileNumberRange, kPictureFileUnbound), picture);
}

}  // namespace dovrelt

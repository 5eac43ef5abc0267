// The `ProgramName`: the executable's file name without its folder and
// without its extension. It is the console window's title and, followed by
// ".EXE", the caption of every message box of the run.
#pragma once

#include <string>
#include <string_view>

namespace dovrelt {

inline constexpr size_t kProgramNameLimit = 260;

// The name in a Shift-JIS path: the text after the last "\", "/" or ":"
// (bytes inside a double-byte character are never taken for these), cut at
// its last "."; at most 260 bytes, never ending in half a character.
std::string ProgramNameFromPath(std::string_view shiftJisPath);

// The run's name, as start-up worked it out (empty before).
const std::string& ProgramName();
void SetProgramName(std::string name);

// `ProgramName` + ".EXE", in capitals whatever the real extension.
std::string MessageCaption();

}  // namespace dovrelt

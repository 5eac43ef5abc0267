// Working out the `ProgramName` from the executable's path.
#include "run/program_name.hpp"

#include "platform/shift_jis_path.hpp"
#include "run/run_state_data.hpp"

namespace dovrelt {
namespace {

// Cuts the base name out of a Shift-JIS path in one pass, and keeps the run's name in the run
// state. The path function only returns its result; SetProgramName has to store it before the name
// or the caption is read, else the caption is just ".EXE".
std::string& Name() { return g_runState.programName; }

}  // namespace

std::string ProgramNameFromPath(std::string_view path) {
  size_t start = 0;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsShiftJisLeadByte(c) && i + 1 < path.size()) {
      ++i;  // the trail byte may be 0x5C ("\") and is not a separator
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') {
      start = i + 1;
      dot = std::string_view::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  // The last dot cuts: "A.B.EXE" gives "A.B", and ".EXE" gives an empty name.
  size_t end = dot == std::string_view::npos ? path.size() : dot;
  std::string_view name = path.substr(start, end - start);
  if (name.size() > kProgramNameLimit) {
    size_t keep = 0;
    while (keep < name.size()) {
      size_t step = IsShiftJisLeadByte(static_cast<unsigned char>(name[keep])) && keep + 1 < name.size() ? 2 : 1;
      // With 259 bytes kept, a double-byte character would make 261, so the name stops at 259.
      if (keep + step > kProgramNameLimit) break;
      keep += step;
    }
    name = name.substr(0, keep);
  }
  return std::string(name);
}

const std::string& ProgramName() { return Name(); }

void SetProgramName(std::string name) { Name() = std::move(name); }

std::string MessageCaption() { return Name() + ".EXE"; }

}  // namespace dovrelt

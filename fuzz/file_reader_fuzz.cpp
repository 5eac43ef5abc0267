// The file line and field readers on a file of the input's bytes: lines,
// or fields for numeric and string targets as chosen by the first byte,
// until the data ends. Every read must take at least one byte (or raise),
// no text may be longer than its buffer, and only the readers' own errors
// may come out.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/channel_table.hpp"
#include "io/input_statements.hpp"
#include "support/test_environment.hpp"
#include "values/runtime_error.hpp"

using namespace dovrelt;

namespace {

const std::string& DataFile() {
  static const std::string path = [] {
    static const std::filesystem::path folder = testing_support::MakeTemporaryFolder();
    std::atexit([] { std::filesystem::remove_all(folder); });
    return (folder / "data.txt").string();
  }();
  return path;
}

char g_text[kMaxInputLine + 1];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  {
    std::ofstream out(DataFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  OpenChannel(DataFile(), OpenMode::SequentialInput, ShareDefault, 1, std::nullopt);
  ChannelSlot* slot = BoundSlot(1);
  for (size_t reads = 0; reads <= size; ++reads) {
    if (AtEndOfData(1)) break;
    const uint32_t before = slot->state->position;
    try {
      size_t length = 0;
      if (choice & 1) {
        length = ReadFileLine(*slot, g_text);
      } else {
        length = ReadFileField(*slot, ((choice >> (reads % 7 + 1)) & 1) != 0, g_text);
      }
      if (length > kMaxInputLine) std::abort();
    } catch (const RaisedError& e) {
      // Past the end (54), a line or field too long (15), an empty field
      // for a number (58); a read of the file itself would be 54 too.
      if (e.code() != 54 && e.code() != 15 && e.code() != 58) std::abort();
      break;
    }
    if (slot->state->position <= before) std::abort();  // a read that takes nothing never ends
    if (reads == size) std::abort();
  }
  CloseAllChannels();
  return 0;
}

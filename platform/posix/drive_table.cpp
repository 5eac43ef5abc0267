// Drive letters mapped to directories: the per-user table and its
// environment override, read once and kept for the run.
#include "platform/posix/drive_table.hpp"

#include <cstdlib>
#include <string_view>

#include "platform/posix/config_directory.hpp"
#include "platform/platform_state.hpp"
#include "platform/posix/posix_system_calls.hpp"

namespace dovrelt {
namespace {

DriveTableState& Table() { return CurrentPlatformState().drives; }

int LetterIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Takes one "letter: directory" entry; an entry already present wins (the
// sources are read from the highest precedence down).
void TakeEntry(std::string_view line) {
  line = Trim(line);
  if (line.size() < 3 || line[0] == '#' || line[1] != ':') return;
  int index = LetterIndex(line[0]);
  if (index < 0) return;
  std::string_view directory = Trim(line.substr(2));
  if (directory.empty()) return;
  auto& slot = Table().directories[static_cast<size_t>(index)];
  if (slot) return;
  std::string resolved;
  if (directory.substr(0, 2) == "~/") {
    const char* home = std::getenv("HOME");
    resolved = home ? home : "";
    resolved += directory.substr(1);
  } else {
    resolved = directory;
  }
  slot = std::move(resolved);
}

void TakeEntries(std::string_view text, bool semicolons) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || (semicolons && text[i] == ';')) {
      TakeEntry(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

void Load() {
  DriveTableState& table = Table();
  table.directories = {};
  if (const char* overrides = std::getenv("DOVRELT_DRIVES")) TakeEntries(overrides, true);
  std::string path = DriveTableFilePath();
  std::string text;  // stays empty when the file cannot be read
  if (!path.empty() && ReadWholeFile(path, &text)) TakeEntries(text, false);
  table.loaded = true;
}

}  // namespace

std::string DriveTableFilePath() {
  std::string folder = UserConfigDirectory();
  return folder.empty() ? std::string() : folder + "/drives";
}

std::optional<std::string> DriveDirectory(char letter) {
  int index = LetterIndex(letter);
  if (index < 0) return std::nullopt;
  if (!Table().loaded) Load();
  return Table().directories[static_cast<size_t>(index)];
}

void ReloadDriveTable() { Table().loaded = false; }

}  // namespace dovrelt

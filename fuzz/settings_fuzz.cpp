// The settings readers: the drive table (its file, and the same text as the
// environment override with ';' between entries) and the per-user store
// files, all on the input's bytes. A directory found for a letter is never
// empty; a text read from the store lies inside the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/drive_table.hpp"
#include "platform/user_store.hpp"
#include "support/test_environment.hpp"

using namespace dovrelt;

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    static std::string made = testing_support::MakeTemporaryFolder().string();
    testing_support::SetEnvironmentValue("XDG_CONFIG_HOME", made.c_str());
    testing_support::SetEnvironmentValue("HOME", "/home/fuzz");
    std::atexit([] { std::filesystem::remove_all(made); });
    return made;
  }();
  return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CheckDrives() {
  ReloadDriveTable();
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::optional<std::string> directory = DriveDirectory(letter);
    if (directory && directory->empty()) std::abort();
    if (DriveDirectory(static_cast<char>(letter - 'a' + 'A')) != directory) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Folder();
  const std::string table = DriveTableFilePath();
  if (table.empty()) std::abort();
  Write(table, data, size);
  testing_support::UnsetEnvironmentValue("DOVRELT_DRIVES");
  CheckDrives();
  std::filesystem::remove(table);
  testing_support::SetEnvironmentValue("DOVRELT_DRIVES", std::string(reinterpret_cast<const char*>(data), size).c_str());
  CheckDrives();
  testing_support::UnsetEnvironmentValue("DOVRELT_DRIVES");

  const std::string store = Folder() + "/store";
  Write(store, data, size);
  for (const char* name : {"XLINE", "XMODL", "XADDR", "RuntimeFolder", ""}) {
    std::string text;
    if (ReadStoreText(store, name, &text) == StoreRead::Ok && text.size() > size) std::abort();
    uint64_t number = 0;
    ReadStoreNumber(store, name, &number);
  }
  return 0;
}

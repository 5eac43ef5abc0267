// The output folder of an import: checked before any input is read, and
// written so that nothing outside it is ever touched.
//
// Every file goes first to a new temporary file beside its name (created
// exclusively, so an existing name, a symbolic link among them, is never
// opened) and is then renamed over the name: a symbolic link at the name is
// replaced by the file, never followed. The folders below the output folder
// ("data", "data/NNNN") are created as needed and must be real folders; one
// that is a symbolic link is refused. The output folder itself may be a
// symbolic link: that is the user's own choice of place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dovrelt::import {

class OutputFolder {
 public:
  explicit OutputFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // Creates the folder when it is missing and proves that files can be
  // made in it, and that its "data" folder, if any, is no symbolic link;
  // false with a message naming it in `error`.
  bool Check(std::string& error) const;

  // Writes `bytes` as the whole file `relative` ("zumei.csv",
  // "data/5339/533945.mem"); false with a message in `error`.
  bool Write(const std::filesystem::path& relative, std::string_view bytes, std::string& error) const;

 private:
  bool MakeFolders(const std::filesystem::path& relative, std::string& error) const;

  std::filesystem::path root_;
};

}  // namespace dovrelt::import

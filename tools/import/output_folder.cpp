// The output folder: its check, its folders and the replace-by-rename write.
#include "tools/import/output_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace dovrelt::import {

namespace fs = std::filesystem;

namespace {

// The temporary name beside `file`.
fs::path TemporaryFor(const fs::path& file) {
  return file.parent_path() / ("." + file.filename().string() + ".dovrelt-import-new");
}

// Writes `bytes` into a file that must not exist yet ("x": O_EXCL, which
// also refuses a symbolic link at the name, dangling or not).
bool WriteNewFile(const fs::path& file, std::string_view bytes, std::string& error) {
  std::error_code ignored;
  fs::remove(file, ignored);  // a leftover of a broken run; a link is removed, not followed
  std::FILE* out = std::fopen(file.c_str(), "wbx");
  if (out == nullptr) {
    error = "cannot create " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  int saved = errno;
  if (std::fclose(out) != 0 && ok) ok = false, saved = errno;
  if (!ok) {
    error = "cannot write " + file.string() + ": " + std::strerror(saved);
    fs::remove(file, ignored);
  }
  return ok;
}

}  // namespace

bool OutputFolder::Check(std::string& error) const {
  std::error_code code;
  fs::create_directories(root_, code);
  if (code || !fs::is_directory(root_, code)) {
    error = "cannot use " + root_.string() + " as the output folder: " +
            (code ? code.message() : std::string("not a folder"));
    return false;
  }
  // The sheets' folder, when there is one already, must be a real folder.
  if (fs::is_symlink(fs::symlink_status(root_ / "data", code))) {
    error = (root_ / "data").string() + " is a symbolic link; the importer writes only inside the output folder";
    return false;
  }
  fs::path probe = root_ / ".dovrelt-import-probe";
  std::string why;
  if (!WriteNewFile(probe, "", why)) {
    error = "cannot write in the output folder " + root_.string() + " (" + why + ")";
    return false;
  }
  fs::remove(probe, code);
  return true;
}

bool OutputFolder::MakeFolders(const fs::path& relative, std::string& error) const {
  fs::path folder = root_;
  for (const fs::path& part : relative.parent_path()) {
    folder /= part;
    std::error_code code;
    fs::file_status status = fs::symlink_status(folder, code);
    if (fs::is_symlink(status)) {
      error = folder.string() + " is a symbolic link; the importer writes only inside the output folder";
      return false;
    }
    if (fs::is_directory(status)) continue;
    if (fs::exists(status)) {
      error = folder.string() + " is not a folder";
      return false;
    }
    if (!fs::create_directory(folder, code) && code) {
      error = "cannot create " + folder.string() + ": " + code.message();
      return false;
    }
  }
  return true;
}

bool OutputFolder::Write(const fs::path& relative, std::string_view bytes, std::string& error) const {
  if (!MakeFolders(relative, error)) return false;
  fs::path file = root_ / relative, temporary = TemporaryFor(file);
  if (!WriteNewFile(temporary, bytes, error)) return false;
  std::error_code code;
  fs::rename(temporary, file, code);
  if (code) {
    error = "cannot replace " + file.string() + ": " + code.message();
    fs::remove(temporary, code);
    return false;
  }
  return true;
}

}  // namespace dovrelt::import

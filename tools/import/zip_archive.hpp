// ZIP archives as GSI packs them: the XML files of a download, possibly
// inside further ZIP archives, read entry by entry with libzip.
#pragma once

#include <functional>
#include <string>

namespace dovrelt::import {

// What the walk hands over: an XML entry to read through `feed` (called
// with successive pieces of the entry, the last one marked), named
// "archive.zip/inner.zip/entry.xml".
struct ZipVisitor {
  using Feed = std::function<void(const char* bytes, size_t size, bool last)>;
  // Reads one XML entry; `read` pumps the entry's bytes into its argument.
  std::function<void(const std::string& label, const std::function<void(const Feed&)>& read)> xml;
  // An entry or nested archive that could not be read, or an entry skipped.
  std::function<void(const std::string& label, const std::string& why)> problem;
};

// Walks every entry of the archive at `path`; nested archives (entries
// ending in .zip) are opened from memory and walked the same way. Throws an
// ImportError when the outer archive cannot be opened.
void WalkZipArchive(const std::string& path, const std::string& label, const ZipVisitor& visitor);

}  // namespace dovrelt::import

// ZIP archives as GSI packs them: the XML files of a download, possibly
// inside further ZIP archives, read entry by entry with libzip.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace dovrelt::import {

// An archive entry whose bytes are damaged (CRC, truncation, a broken
// deflate stream, a length other than declared). `read` throws it instead of
// the last feed; it is deliberately not an ImportError, so that a reader's
// handler for bad files lets it pass to the walk, which reports it once
// through `problem`.
class DamagedEntry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the walk hands over: an XML entry to read through `feed` (called
// with successive pieces of the entry, the last one marked), named
// "archive.zip/inner.zip/entry.xml".
struct ZipVisitor {
  using Feed = std::function<void(const char* bytes, size_t size, bool last)>;
  // Reads one XML entry; `read` pumps the entry's bytes into its argument.
  // The last feed comes only once the whole entry has been read and found
  // sound. When the feed throws an ImportError, `read` reads on to the end
  // of the entry: a damaged entry then throws DamagedEntry in its place (a
  // broken deflate stream often first shows as malformed XML).
  std::function<void(const std::string& label, const std::function<void(const Feed&)>& read)> xml;
  // An entry or nested archive that could not be read ("damaged archive
  // entry: ...", "not a ZIP archive, or a damaged one: ..."), or one beyond
  // a limit of import_limits.hpp. Each entry is reported at most once.
  std::function<void(const std::string& label, const std::string& why)> problem;
  // Optional: runs a job on a thread that has nothing else to do and
  // returns true, or returns false at once when there is none (see
  // worker_pool.hpp). While one is to be had, the rest of an XML entry is
  // inflated on it, a few pieces ahead of the reader.
  std::function<bool(std::function<void()> job)> lend;
};

// Walks every entry of the archive at `path`; nested archives (entries
// ending in .zip) are opened from memory and walked the same way. Throws an
// ImportError when the outer archive cannot be opened.
void WalkZipArchive(const std::string& path, const std::string& label, const ZipVisitor& visitor);

// The same for the one entry `index` (in the order of the archive's
// directory) of the archive at `path`, by the same limits and damage rules:
// the entries of one archive can so be read on separate threads, each
// opening the archive for itself. An entry neither XML nor ZIP is passed
// over.
void WalkZipArchiveEntry(const std::string& path, const std::string& label, int64_t index,
                         const ZipVisitor& visitor);

}  // namespace dovrelt::import

// ZIP walk. Each XML entry is streamed in 64 KiB pieces (inflated on a lent
// thread a few pieces ahead of its reader when one is idle); a nested archive is
// copied once to a temporary file (libzip needs random access) and walked
// from there. The sizes an entry declares are checked against
// import_limits.hpp before it is read, and what it gives against what it
// declared while it is read; libzip checks the CRC at the end of the data.
#include "tools/import/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/import/import_limits.hpp"
#include "tools/import/source_grid.hpp"

namespace dovrelt::import {

namespace {

bool EndsWith(const std::string& name, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  return true;
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The pieces an entry is read in.
constexpr size_t kPieceBytes = size_t{1} << 16;

std::string Mebibytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads an entry to its end in pieces handed to `take` (which may be
// empty); throws DamagedEntry when libzip fails or the entry gives more or
// fewer bytes than it declared.
class EntryPump {
 public:
  EntryPump(zip_file_t* entry, const std::string& label, zip_uint64_t declared)
      : entry_(entry), label_(label), declared_(declared) {}

  // The next piece, empty at the sound end of the entry.
  std::pair<const char*, size_t> Next() { return {buffer_.data(), NextInto(buffer_.data())}; }

  // The same into `into`, of kPieceBytes; returns its size.
  size_t NextInto(char* into) {
    zip_int64_t got = zip_fread(entry_, into, kPieceBytes);
    if (got < 0) Damaged(zip_file_strerror(entry_));
    read_ += static_cast<zip_uint64_t>(got);
    if (read_ > declared_) Damaged("longer than the " + std::to_string(declared_) + " bytes it declares");
    if (got == 0 && read_ != declared_)
      Damaged("ends after " + std::to_string(read_) + " of the " + std::to_string(declared_) + " bytes it declares");
    return static_cast<size_t>(got);
  }

  // Reads what is left, for the damage it may hold.
  void Drain() {
    while (Next().second > 0) {
    }
  }

 private:
  [[noreturn]] void Damaged(const std::string& why) const {
    throw DamagedEntry(label_ + ": damaged archive entry: " + why);
  }

  zip_file_t* entry_;
  const std::string& label_;
  zip_uint64_t declared_;
  zip_uint64_t read_ = 0;
  std::vector<char> buffer_ = std::vector<char>(kPieceBytes);
};

// The rest of an entry inflated on a lent thread (the producer) into a
// ring of pieces while the reader's thread (the consumer) feeds them on;
// what the reader sees, pieces, damage and the order of the two, is what
// reading on one thread gives.
class ReadAhead {
 public:
  explicit ReadAhead(EntryPump& pump) : pump_(pump) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // The producer is always waited for: it reads through pump_ and the ring.
  ~ReadAhead() {
    std::unique_lock<std::mutex> hold(lock_);
    stop_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return finished_; });
  }

  // Hands the producer to a lent thread; false when there is none.
  bool LendTo(const std::function<bool(std::function<void()>)>& lend) {
    finished_ = false;  // no producer runs yet: the lock is not needed
    if (lend([this] { Produce(); })) return true;
    finished_ = true;
    return false;
  }

  // Feeds every piece to `feed`, the last (empty) one marked. When the feed
  // throws an ImportError the rest is read all the same, and damage found
  // there is thrown in its place.
  void FeedAll(const ZipVisitor::Feed& feed) {
    std::exception_ptr readerFailure;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [&] { return taken_ < filled_ || failure_; });
      if (taken_ == filled_) std::rethrow_exception(failure_);  // damage after the last piece
      Piece& piece = ring_[taken_ % kSlots];
      hold.unlock();
      bool last = piece.size == 0;
      if (!readerFailure) {
        try {
          feed(piece.bytes.data(), piece.size, last);
        } catch (const ImportError&) {
          readerFailure = std::current_exception();
        }
      }
      hold.lock();
      ++taken_;
      changed_.notify_all();
      if (last) break;
    }
    if (readerFailure) std::rethrow_exception(readerFailure);
  }

 private:
  // The producer's work, on the lent thread.
  void Produce() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [&] { return stop_ || filled_ - taken_ < kSlots; });
      if (stop_) break;
      Piece& piece = ring_[filled_ % kSlots];
      hold.unlock();
      std::exception_ptr failure;
      size_t size = 0;
      try {
        if (piece.bytes.empty()) piece.bytes.resize(kPieceBytes);
        size = pump_.NextInto(piece.bytes.data());
      } catch (...) {
        failure = std::current_exception();
      }
      hold.lock();
      if (failure) {
        failure_ = failure;
        break;
      }
      piece.size = size;
      ++filled_;
      changed_.notify_all();
      if (size == 0) break;  // the sound end
    }
    finished_ = true;
    changed_.notify_all();
  }


 private:
  static constexpr size_t kSlots = 4;
  struct Piece {
    std::vector<char> bytes;  // kPieceBytes once the producer runs
    size_t size = 0;
  };
  EntryPump& pump_;
  std::mutex lock_;
  std::condition_variable changed_;
  Piece ring_[kSlots];
  size_t filled_ = 0, taken_ = 0;  // pieces inflated, pieces fed
  bool stop_ = false;
  bool finished_ = true;  // no producer, or it is done
  std::exception_ptr failure_;  // what the producer met instead of a piece
};

// Pumps an entry into `feed` on this thread, handing the rest of it to a
// lent thread as soon as `lend` finds one.
void PumpEntry(EntryPump& pump, const ZipVisitor::Feed& feed,
               const std::function<bool(std::function<void()>)>& lend) {
  ReadAhead ahead(pump);
  for (;;) {
    if (lend && ahead.LendTo(lend)) {
      ahead.FeedAll(feed);
      return;
    }
    auto [bytes, size] = pump.Next();
    try {
      feed(bytes, size, size == 0);
    } catch (const ImportError&) {
      // Damage in the entry outranks what the reader made of it.
      pump.Drain();
      throw;
    }
    if (size == 0) break;
  }
}

// What DamagedEntry says after the label.
std::string DamageOf(const DamagedEntry& e, const std::string& label) {
  std::string what = e.what();
  return what.compare(0, label.size() + 2, label + ": ") == 0 ? what.substr(label.size() + 2) : what;
}

void Walk(zip_t* archive, const std::string& label, const ZipVisitor& visitor, int depth);

// Entry `i` of `archive`: an XML file read through the visitor, a nested
// archive walked, anything else passed over.
void WalkEntry(zip_t* archive, zip_int64_t i, const std::string& label, const ZipVisitor& visitor, int depth) {
  const char* rawName = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
  if (rawName == nullptr) return;
  std::string name = rawName;
  std::string entryLabel = label + "/" + name;
  if (!name.empty() && name.back() == '/') return;  // a folder
  bool xml = EndsWith(name, ".xml"), nested = EndsWith(name, ".zip");
  if (!xml && !nested) return;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    visitor.problem(entryLabel, std::string("damaged archive entry: ") + zip_strerror(archive));
    return;
  }
  uint64_t limit = xml ? kMaxXmlEntryBytes : kMaxNestedArchiveBytes;
  if (stat.size > limit) {
    visitor.problem(entryLabel, "entry of " + std::to_string(stat.size) + " bytes, more than the limit of " +
                                    Mebibytes(limit) + " for " + (xml ? "an XML file" : "a nested archive"));
    return;
  }
  if (!xml && depth >= kDeepestNesting) {
    visitor.problem(entryLabel, "archives nested deeper than " + std::to_string(kDeepestNesting));
    return;
  }
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0));
  if (!entry) {
    visitor.problem(entryLabel, std::string("damaged archive entry: ") + zip_strerror(archive));
    return;
  }
  EntryPump pump(entry.get(), entryLabel, stat.size);
  if (xml) {
    try {
      visitor.xml(entryLabel, [&](const ZipVisitor::Feed& feed) { PumpEntry(pump, feed, visitor.lend); });
    } catch (const DamagedEntry& e) {
      visitor.problem(entryLabel, DamageOf(e, entryLabel));
    }
    return;
  }
  // The nested archive goes to an unnamed temporary file, not to memory:
  // a GSI pack can hold hundreds of megabytes.
  std::unique_ptr<std::FILE, FileCloser> copy(std::tmpfile());
  if (!copy) {
    visitor.problem(entryLabel, "no temporary file for the nested archive");
    return;
  }
  try {
    for (;;) {
      auto [bytes, size] = pump.Next();
      if (size == 0) break;
      if (std::fwrite(bytes, 1, size, copy.get()) != size) {
        visitor.problem(entryLabel, "no room for a copy of the nested archive");
        copy.reset();
        break;
      }
    }
  } catch (const DamagedEntry& e) {
    visitor.problem(entryLabel, DamageOf(e, entryLabel));
    return;
  }
  if (!copy) return;
  if (std::fflush(copy.get()) != 0) {
    visitor.problem(entryLabel, "no room for a copy of the nested archive");
    return;
  }
  zip_error_t error;
  zip_error_init(&error);
  // libzip closes the file with the source; the holder lets go of it.
  zip_source_t* source = zip_source_filep_create(copy.get(), 0, -1, &error);
  if (source) copy.release();
  Archive inner(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
  if (!inner) {
    if (source) zip_source_free(source);
    visitor.problem(entryLabel, std::string("not a ZIP archive, or a damaged one: ") + zip_error_strerror(&error));
    zip_error_fini(&error);
    return;
  }
  zip_error_fini(&error);
  Walk(inner.get(), entryLabel, visitor, depth + 1);
}

void Walk(zip_t* archive, const std::string& label, const ZipVisitor& visitor, int depth) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) WalkEntry(archive, i, label, visitor, depth);
}

Archive OpenOuter(const std::string& path, const std::string& label) {
  int code = 0;
  Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ImportError(label + ": not a readable ZIP archive: " + why);
  }
  return archive;
}

}  // namespace

void WalkZipArchive(const std::string& path, const std::string& label, const ZipVisitor& visitor) {
  Archive archive = OpenOuter(path, label);
  Walk(archive.get(), label, visitor, 0);
}

void WalkZipArchiveEntry(const std::string& path, const std::string& label, int64_t index,
                         const ZipVisitor& visitor) {
  Archive archive = OpenOuter(path, label);
  if (index < 0 || index >= zip_get_num_entries(archive.get(), 0))
    throw ImportError(label + ": the archive has no entry " + std::to_string(index));
  WalkEntry(archive.get(), index, label, visitor, 0);
}

}  // namespace dovrelt::import

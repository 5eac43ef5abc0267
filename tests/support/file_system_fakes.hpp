// The tests' shared fakes of the file system, installed through
// `SetFileSystem` for the life of the object, so that a test of the layers
// above sees a failure where those layers see it: at the nth call of a kind
// of the `FileSystem` interface, the same on every platform.
//
// `FaultingFileSystem` passes every call on to the file system that was
// installed before it (the platform's own, normally) and counts them by
// kind; a call chosen to fail returns one of this platform's error numbers
// of the chosen kind without reaching the file system. A disk with little
// room left takes what fits of a write and fails the rest as full, as
// `FileSystem::Write` promises (`done` tells what got through).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "support/test_environment.hpp"

namespace dovrelt::testing_support {

enum class FileCall : uint8_t { FullPath, Open, Read, Write, Seek, Size, Close, Probe, Delete };
inline constexpr size_t kFileCallKinds = 9;

class FaultingFileSystem final : public FileSystem {
 public:
  FaultingFileSystem() : next_(CurrentFileSystem()), previous_(SetFileSystem(this)) {}
  ~FaultingFileSystem() override { SetFileSystem(previous_); }
  FaultingFileSystem(const FaultingFileSystem&) = delete;
  FaultingFileSystem& operator=(const FaultingFileSystem&) = delete;

  // The `nth` call of `call` from now on (1: the next one) fails with an
  // error of `kind`; with `andAfter`, every later one too.
  void FailAt(FileCall call, unsigned nth, OsErrorKind kind, bool andAfter = false) {
    Fault& f = faults_[Index(call)];
    f.at = Calls(call) + nth;
    f.kind = kind;
    f.andAfter = andAfter;
  }
  void Heal(FileCall call) { faults_[Index(call)] = Fault{}; }

  // Room for `bytes` more bytes in all: a write beyond it writes what fits
  // and fails as a full disk.
  void LimitRoom(size_t bytes) { room_ = bytes; }

  // Once the `nth` write from now on (1: the next one) has been passed on,
  // `then` runs, once: a signal that comes right after those bytes went out.
  void AfterWrite(unsigned nth, void (*then)()) {
    afterWriteAt_ = Calls(FileCall::Write) + nth;
    afterWrite_ = then;
  }

  // The calls of `call` made through this file system so far.
  unsigned Calls(FileCall call) const { return counts_[Index(call)]; }
  // What the last Read asked for.
  size_t LastReadCount() const { return lastReadCount_; }
  // The error number of the last failure this file system made.
  int LastError() const { return lastError_; }

  int FullPath(std::string_view name, FullName& out) override {
    if (int error = Count(FileCall::FullPath)) return error;
    return next_.FullPath(name, out);
  }
  int Open(const FullName& name, FileAccess access, FileSharing sharing, FileCreation creation,
           FileHandle& handle) override {
    if (int error = Count(FileCall::Open)) return error;
    return next_.Open(name, access, sharing, creation, handle);
  }
  int Read(FileHandle handle, void* buffer, size_t count, size_t& done) override {
    lastReadCount_ = count;
    done = 0;
    if (int error = Count(FileCall::Read)) return error;
    return next_.Read(handle, buffer, count, done);
  }
  int Write(FileHandle handle, const void* bytes, size_t count, size_t& done) override {
    done = 0;
    if (int error = Count(FileCall::Write, true)) return error;
    if (count <= room_) {
      if (room_ != kUnlimited) room_ -= count;
      const int error = next_.Write(handle, bytes, count, done);
      if (afterWrite_ != nullptr && Calls(FileCall::Write) == afterWriteAt_) {
        void (*then)() = afterWrite_;
        afterWrite_ = nullptr;
        then();
      }
      return error;
    }
    const size_t fits = room_;
    room_ = 0;
    if (fits > 0) {
      if (int error = next_.Write(handle, bytes, fits, done)) return error;
    }
    return lastError_ = SystemErrorOfKind(OsErrorKind::DiskFull, true);
  }
  int Seek(FileHandle handle, uint64_t position) override {
    if (int error = Count(FileCall::Seek)) return error;
    return next_.Seek(handle, position);
  }
  int Size(FileHandle handle, uint64_t& size) override {
    if (int error = Count(FileCall::Size)) return error;
    return next_.Size(handle, size);
  }
  // A failed close still closes: the handle is gone either way, as on
  // every system.
  int Close(FileHandle handle) override {
    const int error = Count(FileCall::Close);
    const int closed = next_.Close(handle);
    return error ? error : closed;
  }
  int Probe(const FullName& name) override {
    if (int error = Count(FileCall::Probe)) return error;
    return next_.Probe(name);
  }
  int Delete(const FullName& name) override {
    if (int error = Count(FileCall::Delete)) return error;
    return next_.Delete(name);
  }

 private:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
  struct Fault {
    unsigned at = 0;  // 0: none
    OsErrorKind kind = OsErrorKind::Unknown;
    bool andAfter = false;
  };

  static size_t Index(FileCall call) { return static_cast<size_t>(call); }

  // Counts the call; the error it is to fail with, or 0.
  int Count(FileCall call, bool inWrite = false) {
    const unsigned n = ++counts_[Index(call)];
    const Fault& f = faults_[Index(call)];
    if (f.at == 0 || n < f.at || (n > f.at && !f.andAfter)) return 0;
    return lastError_ = SystemErrorOfKind(f.kind, inWrite);
  }

  FileSystem& next_;
  FileSystem* previous_;
  std::array<unsigned, kFileCallKinds> counts_{};
  std::array<Fault, kFileCallKinds> faults_{};
  size_t room_ = kUnlimited;
  unsigned afterWriteAt_ = 0;
  void (*afterWrite_)() = nullptr;
  size_t lastReadCount_ = 0;
  int lastError_ = 0;
};

}  // namespace dovrelt::testing_support

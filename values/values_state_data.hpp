// The values layer's state, as one struct (listed, with its kinds, in
// values_state.hpp). A leaf: the owners include it, it includes none of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/string_block.hpp"

namespace dovrelt {

class StringVariable;
struct RuntimeError;

// The string space's free lists, one per size class, and its counts.
struct StringSpacePools {
  static constexpr size_t kClassCount = 16;  // 32 bytes up to 1 MiB
  struct FreeBlock {
    FreeBlock* next;
  };
  FreeBlock* free[kClassCount];
  size_t blocksInUse;
  size_t blocksPooled;
  size_t bytesPooled;
  void* (*source)(size_t bytes);  // `StringSpaceSource`; nullptr: the system's allocator
};

// The string stack: a fixed array, so that pushing needs no memory.
struct StringStackEntries {
  struct Entry {
    const StringVariable* variable;  // a reference; nullptr for a Temporary
    StringBlock block;               // a Temporary's bytes
    uint32_t length;                 // a Temporary's length
  };
  Entry entries[85];  // kStringStackEntries
  size_t depth;
};

struct ValuesState {
  StringStackEntries stringStack;
  StringSpacePools stringSpace;
  void (*raiseHandler)(const RuntimeError& error);  // `RaiseHandler`; nullptr: throw `RaisedError`
  uint16_t lastRaisedCode;                           // the last raise seen (`LastRaisedError`)
  uint32_t lastRaisedLocation;
  void* (*arrayStorage)(size_t bytes);  // `ArrayStorageSource`; nullptr: zeroed memory from the system
};

// Constant-initialised: ready before any static constructor, and never
// destroyed before a string variable that outlives the others.
inline constinit ValuesState g_valuesState{};

}  // namespace dovrelt

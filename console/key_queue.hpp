// The `KeyQueue`: type-ahead of one-byte key codes between the keyboard and
// the line editor.
//
// A ring of 256 slots with 8-bit read and write indexes: empty when they are
// equal, full when one more write would make them equal, so it holds 255
// codes wherever the indexes stand.
#pragma once

#include <cstdint>

namespace dovrelt {

class KeyQueue {
 public:
  static constexpr int Capacity = 255;

  bool Empty() const { return read_ == write_; }
  bool Full() const { return static_cast<uint8_t>(write_ + 1) == read_; }

  // False, and nothing stored, when the queue is full.
  bool Put(uint8_t code);

  // False when the queue is empty.
  bool Take(uint8_t* code);

  void Clear() { read_ = write_; }

 private:
  uint8_t slots_[256] = {};
  uint8_t read_ = 0;
  uint8_t write_ = 0;
};

}  // namespace dovrelt

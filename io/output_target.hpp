// The target of an output statement: the console or a file channel.
// Item producers (free-format items, picture items) hand their bytes to the
// current target; the target lays them out and writes them, one write per item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/channel_table.hpp"
#include "io/io_state_data.hpp"
#include "values/item_separator.hpp"
#include "values/line_state.hpp"

namespace dovrelt {

// A target holds nothing of its own: what it acts on (the file slot it is
// selected on, the console port) is in `IoState`, so the targets are
// constants and every member is const.
class OutputTarget {
 public:
  virtual ~OutputTarget() = default;
  virtual bool IsConsole() const = 0;

  // Free-format and string items: lays the bytes out with the separator
  // (zones, line end, the console's line break before an item that does not
  // fit) and writes the result with one write. A layout failure raises at
  // `layoutLocation`, a write failure at `writeLocation`.
  virtual void LayOutAndWrite(const char* bytes, size_t count, ItemSeparator separator,
                              uint32_t layoutLocation, uint32_t writeLocation) const = 0;

  // Picture items: the line state before the item (failure raises at
  // `location`), and the finished text with the state after it, written with
  // one write (failure raises at `location`).
  virtual LineState ReadLineState(uint32_t location) const = 0;
  virtual void WriteWithLineState(LineState state, const char* bytes, size_t count, uint32_t location) const = 0;
};

// Resolving a statement's target. They raise the selection errors at the
// locations given (console: window unknown / gone; file: number outside
// 1..255 / not bound) and make the result the current output target.
const OutputTarget& SelectConsoleOutput(uint32_t unknownLocation, uint32_t goneLocation);
inline const OutputTarget& SelectFileOutput(uint16_t fileNumber, uint32_t rangeLocation, uint32_t unboundLocation);
const OutputTarget& CurrentOutputTarget();

// The item producers' direct road to a file: the slot behind `target` (or
// behind the current target) when it is a file channel whose state can be
// read, else nullptr, and the item goes through the target's interface,
// which raises what a target raises.
// (Inline: they are asked once per item; the state behind them is in
// `IoState`, and output_target.cpp alone changes it.)
namespace output_target_state {
extern const OutputTarget* const fileTarget;  // the one file target
}  // namespace output_target_state

inline ChannelSlot* ReadyFileSlot() {
  ChannelSlot* slot = g_ioState.fileTargetSlot;
  return slot != nullptr && slot->state ? slot : nullptr;
}
inline ChannelSlot* FileSlotOf(const OutputTarget& target) {
  return &target == output_target_state::fileTarget ? ReadyFileSlot() : nullptr;
}
inline ChannelSlot* CurrentFileSlot() { return g_ioState.currentIsFile ? ReadyFileSlot() : nullptr; }

// Back to the console as the current target, no file selected (a new run).
void ResetOutputTarget();

// ---- inline: every output statement selects its target -----------------------

// Every case of SelectFileOutput; the inline part takes the usual one, a
// number bound to a file.
const OutputTarget& SelectFileOutputOfAnyKind(uint16_t fileNumber, uint32_t rangeLocation, uint32_t unboundLocation);

inline const OutputTarget& SelectFileOutput(uint16_t fileNumber, uint32_t rangeLocation, uint32_t unboundLocation) {
  // BoundSlot gives nullptr for a number outside 1..255 as well.
  ChannelSlot* slot = BoundSlot(fileNumber);
  if (slot == nullptr || !slot->IsFile()) [[unlikely]]
    return SelectFileOutputOfAnyKind(fileNumber, rangeLocation, unboundLocation);
  g_ioState.fileTargetSlot = slot;
  g_ioState.currentTarget = output_target_state::fileTarget;
  g_ioState.currentIsFile = true;
  return *output_target_state::fileTarget;
}

}  // namespace dovrelt

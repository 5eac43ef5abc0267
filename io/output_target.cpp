// The output targets: a file channel, the console, and a device channel that
// takes no text; and the selection of the current one. Each item is laid
// out into one buffer together with its separator bytes and written with a
// single write.
#include "io/output_target.hpp"

#include "io/channel_table.hpp"
#include "io/console_port.hpp"
#include "io/output_layout.hpp"
#include "values/error_codes.hpp"
#include "values/runtime_error.hpp"

namespace dovrelt {
namespace {

// One constant object serves whichever channel `g_ioState.fileTargetSlot` names, so selecting
// another slot redirects it. `LayOutAndWrite` lets the layout move the channel's column, while the
// `ReadLineState` and `WriteWithLineState` pair leaves the column to the caller.
class FileTarget final : public OutputTarget {
 public:
  // The target holds nothing itself: the slot it is selected on is in
  // `IoState`, where the inline accessors of the header read it too.
  static void Select(ChannelSlot* slot) { g_ioState.fileTargetSlot = slot; }
  bool IsConsole() const override { return false; }

  void LayOutAndWrite(const char* bytes, size_t count, ItemSeparator separator, uint32_t layoutLocation,
                      uint32_t writeLocation) const override {
    // Called before anything else because it raises on a missing slot or state, which makes the
    // dereference of `fileTargetSlot` at the write valid.
    FileState& state = State(layoutLocation);
    // Sized for the widest separator: a 5-byte item asks for 5 + 14 = 19 bytes.
    char* buffer = ItemBuffer(count + kMaxSeparatorBytes);
    if (buffer == nullptr) RaiseRuntimeError(error_code::kOutOfMemory, layoutLocation);
    // Moves the channel's column too, so it has already advanced when the write begins.
    size_t length = LayOutFileItem(state, bytes, count, separator, buffer);
    WriteToChannel(*g_ioState.fileTargetSlot, buffer, length, writeLocation);
  }

  LineState ReadLineState(uint32_t location) const override {
    FileState& state = State(location);
    return LineState{state.outputColumn, state.lineWidth};
  }

  // Only the column is taken from `line`; the channel's own width stays as it is.
  void WriteWithLineState(LineState line, const char* bytes, size_t count, uint32_t location) const override {
    State(location).outputColumn = line.column;
    WriteToChannel(*g_ioState.fileTargetSlot, bytes, count, location);
  }

 private:
  // A channel closed since the statement selected it has no state to read.
  static FileState& State(uint32_t location) {
    ChannelSlot* slot = g_ioState.fileTargetSlot;
    if (slot == nullptr || !slot->state) RaiseRuntimeError(error_code::kInternalFailure, location);
    return *slot->state;
  }
};

// No column is stored for the console: each item asks the port where the cursor stands, so nothing
// needs updating after a write.
class ConsoleTarget final : public OutputTarget {
 public:
  bool IsConsole() const override { return true; }

  void LayOutAndWrite(const char* bytes, size_t count, ItemSeparator separator, uint32_t layoutLocation,
                      uint32_t writeLocation) const override {
    // A missing console raises at the write location even though the port is looked up before the
    // layout.
    ConsolePort& port = Port(writeLocation);
    char* buffer = ItemBuffer(ConsoleItemCapacity(count));
    if (buffer == nullptr) RaiseRuntimeError(error_code::kOutOfMemory, layoutLocation);
    ConsoleLayout layout =
        LayOutConsoleItem(port.CursorColumn(), ConsolePrintWidth, bytes, count, separator, buffer);
    // The line end goes out as its own write, ahead of the buffer that holds the item.
    if (layout.breakFirst) port.Write("\r\n", 2);
    if (layout.length) port.Write(buffer, layout.length);
  }

  LineState ReadLineState(uint32_t location) const override {
    return LineState{Port(location).CursorColumn(), ConsolePrintWidth};
  }

  // The line state is ignored because the next item reads the cursor from the port again.
  void WriteWithLineState(LineState, const char* bytes, size_t count, uint32_t location) const override {
    ConsolePort& port = Port(location);
    if (count) port.Write(bytes, count);
  }

 private:
  static ConsolePort& Port(uint32_t location) {
    ConsolePort* port = CurrentConsolePort();
    if (port == nullptr) RaiseRuntimeError(error_code::kNoConsoleWindow, location);
    return *port;
  }
};

// "KYBD:", printers and serial ports: nothing here can print to them.
class DeviceTarget final : public OutputTarget {
 public:
  bool IsConsole() const override { return false; }
  void LayOutAndWrite(const char*, size_t, ItemSeparator, uint32_t, uint32_t writeLocation) const override {
    RaiseRuntimeError(error_code::kBadFileMode, writeLocation);
  }
  // Does not raise, so a picture item gets as far as `WriteWithLineState`, and an error in its
  // picture is reported before the bad file mode.
  LineState ReadLineState(uint32_t) const override { return LineState{}; }
  void WriteWithLineState(LineState, const char*, size_t, uint32_t location) const override {
    RaiseRuntimeError(error_code::kBadFileMode, location);
  }
};

// Constants: the targets hold nothing (see output_target.hpp).
constinit const FileTarget g_fileTarget;
constinit const ConsoleTarget g_consoleTarget;
constinit const DeviceTarget g_deviceTarget;
// An alias of the field in `IoState`, so a selection made by the header's inline
// `SelectFileOutput` is seen here as well.
const OutputTarget*& g_current = g_ioState.currentTarget;

const OutputTarget& Current() { return g_current ? *g_current : g_consoleTarget; }

// The flag must change together with the pointer, since `CurrentFileSlot` tests only the flag.
// `fileTargetSlot` is left alone and may still name an earlier file while the console is current.
void MakeCurrent(const OutputTarget* target) {
  g_current = target;
  g_ioState.currentIsFile = target == &g_fileTarget;
}

}  // namespace

namespace output_target_state {
const OutputTarget* const fileTarget = &g_fileTarget;
}  // namespace output_target_state

// The current target changes only after both checks pass, so a raise leaves the earlier selection
// in place.
const OutputTarget& SelectConsoleOutput(uint32_t unknownLocation, uint32_t goneLocation) {
  ConsolePort* port = CurrentConsolePort();
  if (port == nullptr) RaiseRuntimeError(error_code::kNoConsoleWindow, unknownLocation);
  switch (port->CheckWindow()) {
    case ConsolePort::Designation::Unknown: RaiseRuntimeError(error_code::kNoConsoleWindow, unknownLocation); break;
    case ConsolePort::Designation::Gone: RaiseRuntimeError(error_code::kNoConsoleWindow, goneLocation); break;
    default: break;
  }
  MakeCurrent(&g_consoleTarget);
  return g_consoleTarget;
}

// The range test has to come first: `BoundSlot` gives nullptr for 0 or 256 just as for an unbound
// 7, and only this order tells `kBadFileNumber` from `kFileNotOpen`.
const OutputTarget& SelectFileOutputOfAnyKind(uint16_t fileNumber, uint32_t rangeLocation, uint32_t unboundLocation) {
  if (fileNumber == 0 || fileNumber > kHighestFileNumber) RaiseRuntimeError(error_code::kBadFileNumber, rangeLocation);
  ChannelSlot* slot = BoundSlot(fileNumber);
  if (slot == nullptr) RaiseRuntimeError(error_code::kFileNotOpen, unboundLocation);
  if (slot->IsFile()) {
    FileTarget::Select(slot);
    MakeCurrent(&g_fileTarget);
  } else if (slot->device == DeviceKind::Screen) {
    MakeCurrent(&g_consoleTarget);
  } else {
    // Selecting such a device succeeds; the error comes with the first item written to it.
    MakeCurrent(&g_deviceTarget);
  }
  return Current();
}

const OutputTarget& CurrentOutputTarget() { return Current(); }



// The slot is cleared along with the target because `ReadyFileSlot` looks at the slot alone and
// would otherwise still hand out the old channel.
void ResetOutputTarget() {
  FileTarget::Select(nullptr);
  MakeCurrent(&g_consoleTarget);
}

}  // namespace dovrelt

// The `ChannelTable` itself: the 271 slots, the device entries that exist
// from start-up, and the `FileNumberMap`.
#include "io/channel_table.hpp"

#include <array>

namespace dovrelt {
namespace {

struct DeviceEntry {
  const char* name;  // nullptr: a slot that no name opens
  DeviceKind kind;
};

// Printers have eight slots but only four names; the other four are kept
// so that the slot numbers stay where the serial ports expect them.
constexpr DeviceEntry kDevices[kDeviceSlotCount] = {
    {"KYBD:", DeviceKind::Keyboard}, {"SCRN:", DeviceKind::Screen},   {"LPT0:", DeviceKind::Printer},
    {"LPT1:", DeviceKind::Printer},  {"LPT2:", DeviceKind::Printer},  {"LPT3:", DeviceKind::Printer},
    {nullptr, DeviceKind::Printer},  {nullptr, DeviceKind::Printer},  {nullptr, DeviceKind::Printer},
    {nullptr, DeviceKind::Printer},  {"COM0:", DeviceKind::SerialPort}, {"COM1:", DeviceKind::SerialPort},
    {"COM2:", DeviceKind::SerialPort}, {"COM3:", DeviceKind::SerialPort}, {"COM4:", DeviceKind::SerialPort},
};

constexpr int16_t kUnbound = -1;

struct Table {
  std::array<ChannelSlot, kChannelSlotCount> slots;
  std::array<int16_t, kHighestFileNumber + 1> fileNumberMap;

  constexpr Table() : fileNumberMap{} {
    fileNumberMap.fill(kUnbound);
    for (size_t i = 0; i < kDeviceSlotCount; ++i) {
      slots[i].device = kDevices[i].kind;
      slots[i].deviceName = kDevices[i].name;
    }
  }
};

// Built at compile time: ready before any static constructor, and reached
// without a guard on every statement. Signal-path state: the fatal-signal
// path writes the pending output from its slots (`WritePendingOutputFromSignal`).
// (Outside `IoState`: the slots' type comes from channel_table.hpp, which
// io_state_data.hpp cannot include without an include circle.)
constinit Table g_table;

Table& TheTable() { return g_table; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

namespace channel_table_state {
ChannelSlot* const slots = g_table.slots.data();
const int16_t* const fileNumberMap = g_table.fileNumberMap.data();
}  // namespace channel_table_state

ChannelSlot& ChannelSlotAt(size_t index) { return TheTable().slots[index]; }

void BindFileNumber(uint16_t fileNumber, size_t slotIndex) {
  TheTable().fileNumberMap[fileNumber] = static_cast<int16_t>(slotIndex);
}

void UnbindFileNumber(uint16_t fileNumber) { TheTable().fileNumberMap[fileNumber] = kUnbound; }

int DeviceSlotIndex(std::string_view name) {
  if (name.size() != 5) return -1;
  for (size_t i = 0; i < kDeviceSlotCount; ++i) {
    const char* device = kDevices[i].name;
    if (device == nullptr) continue;
    bool same = true;
    for (size_t k = 0; k < 5 && same; ++k) same = Upper(name[k]) == device[k];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace dovrelt

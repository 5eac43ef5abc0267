// The io layer's state, as one struct (listed, with its kinds, in
// io_state.hpp). A leaf: the owners include it, it includes none of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "values/picture_format.hpp"
#include "values/picture_plan.hpp"

namespace dovrelt {

struct ChannelSlot;
class ConsolePort;
class OutputTarget;
enum class PromptForm : uint8_t;

// Where the input statement under way reads from (input_statements.cpp).
enum class InputSource : uint8_t { Console, Keyboard, SerialPort, File };

struct InputSelection {
  InputSource source = InputSource::Console;
  ChannelSlot* slot = nullptr;
  PromptForm form{};  // PromptForm::NoPrompt
  char prompt[255];   // kMaxPromptBytes
  size_t promptLength = 0;
  size_t stackDepth = 0;
};

// A picture kept with its fields and plan: a text is parsed once
// (picture_statement.cpp).
struct PictureKeptField {
  PictureField field;
  uint8_t end = 0;  // the position after the field
  bool known = false;
};

struct PictureKept {
  std::string text;
  uint64_t lastUse = 0;
  PictureKeptField fields[kMaxPlannedPicture];
  PicturePlan plan;  // the items' direct road to a file
};

// The picture statement under way, and the kept pictures.
struct PictureStatementState {
  static constexpr size_t kKeptPictures = 8;
  OutputTarget* target = nullptr;
  PictureFormat picture;
  std::string text;  // the current item's bytes
  PictureKept kept[kKeptPictures];
  PictureKept* current = nullptr;    // the statement's picture among them, if short enough
  PictureKept* lastFound = nullptr;  // looked at first: statements repeat their picture
  PictureKept* foundBefore = nullptr;  // the one found before it: statements alternate between two
  bool plannedFile = false;          // the target is the file target and `current` has a usable plan
  bool buffersUsed = false;          // `picture.bytes` or `text` was used since the last release
  uint64_t uses = 0;
};

struct IoState {
  ConsolePort* consolePort = nullptr;  // console_port.cpp

  uint32_t lastApiError = 0;                                  // map_os_error.cpp
  void (*apiErrorObserver)(uint32_t osErrorNumber) = nullptr;  // `ApiErrorObserver`

  // output_buffering.cpp
  size_t outputBufferSize = 0;  // 0: unbuffered
  // When the oldest byte still waiting was buffered; meaningful while any waits.
  std::chrono::steady_clock::time_point pendingSince{};
  bool anyPending = false;
  uint32_t pumpsWithoutClock = 0;  // pumps since the steady clock was last read
  std::chrono::steady_clock::time_point (*outputClock)() = nullptr;  // `OutputClock`; nullptr: steady_clock

  // output_target.cpp
  OutputTarget* currentTarget = nullptr;  // nullptr: the console target
  ChannelSlot* fileTargetSlot = nullptr;  // the slot the file target is selected on
  bool currentIsFile = false;             // the current target is the file target

  InputSelection input;  // input_statements.cpp

  PictureStatementState picture;  // picture_statement.cpp
};

inline constinit IoState g_ioState{};

}  // namespace dovrelt

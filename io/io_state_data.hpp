// The io layer's state, as one struct (listed, with its kinds, in
// io_state.hpp). A leaf: the owners include it, it includes none of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "values/picture_format.hpp"
#include "values/picture_plan.hpp"
#include "values/state_constinit.hpp"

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
  // The kept picture the statement after this one's began with last time:
  // the program's statements come round in the same order.
  PictureKept* followedBy = nullptr;
  PictureKeptField fields[kMaxPlannedPicture];
  PicturePlan plan;  // the items' direct road to a file
};

// The picture statement under way, and the kept pictures.
struct PictureStatementState {
  static constexpr size_t kKeptPictures = 8;
  const OutputTarget* target = nullptr;
  PictureFormat picture;
  std::string text;  // the current item's bytes
  PictureKept kept[kKeptPictures];
  PictureKept* current = nullptr;    // the statement's picture among them, if short enough
  // The picture used last, looked at first (statements repeat their
  // picture), then the one that followed it last time.
  PictureKept* lastFound = nullptr;
  bool plannedFile = false;          // the target is the file target and `current` has a usable plan
  bool buffersUsed = false;          // `picture.bytes` or `text` was used since the last release
  uint64_t uses = 0;
};

// The flush under way, for the signal path: a fatal signal in the middle of
// one must write what the flush has not written yet, no more and no less.
// The bytes go out in pieces, and after each piece `done` is the count
// known to be in the file; the signal path writes from there at its own
// position, so a piece the signal cut short is written again over itself
// (output_buffering.cpp).
struct FlushInProgress {
  ChannelSlot* volatile slot = nullptr;
  uint32_t at = 0;      // the file position of the first pending byte
  uint32_t length = 0;  // the pending bytes of this flush
  volatile uint32_t done = 0;
};

// Texts that every call writes before it reads them. Their sizes are
// checked against the owners' own constants there.
struct IoScratch {
  char numberText[32767 + 1];  // field_reader.cpp: a numeric field, zero-terminated (kMaxInputLine + 1)
  char consoleLine[255 + 1];   // input_statements.cpp: a console line (kConsoleLineBytes + 1)
  char fileText[32767];        // input_statements.cpp: a file line or field (kMaxInputLine)
  // output_layout.cpp: the item buffer. Numbers and ordinary strings fit the
  // fixed part; only long strings need the grown one, which is then kept
  // for the next long string (a cache: never reset).
  char fixedItem[8192];
  std::unique_ptr<char[]> grownItem;
  size_t grownCapacity = 0;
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
  const OutputTarget* currentTarget = nullptr;  // nullptr: the console target
  ChannelSlot* fileTargetSlot = nullptr;  // the slot the file target is selected on
  bool currentIsFile = false;             // the current target is the file target

  InputSelection input;  // input_statements.cpp

  PictureStatementState picture;  // picture_statement.cpp

  FlushInProgress flush;  // output_buffering.cpp; reached by the signal path

  IoScratch scratch;
};

inline DOVRELT_STATE_CONSTINIT IoState g_ioState{};

}  // namespace dovrelt

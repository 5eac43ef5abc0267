// Run control's state, as one struct (listed, with its kinds, beside
// `ResetRunState` in run_control.hpp). A leaf of run: the owners include it,
// it includes none of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console_window.hpp"
#include "run/run_services.hpp"
#include "values/state_constinit.hpp"

namespace dovrelt {

struct ModuleRecord;
enum class MessageBoxIcon;
enum class MessageBoxForm;

// How far the termination sequence has come: a call made from inside it (the
// window going away while it is being closed) goes on from there.
enum class Termination : uint8_t { NotStarted, ClosingWindows, ReleasingStorage };

struct RunState {
  // run_control.cpp
  RunServices services;
  const ModuleRecord* mainModule = nullptr;
  const ModuleRecord* currentModule = nullptr;
  bool terminating = false;
  uint16_t exitCode = 0;
  bool errorInProgress = false;
  bool clearLineKey = true;  // the option block's; kBuiltInOptionBlock.clearLineKey
  Termination termination = Termination::NotStarted;
  bool insideBoundary = false;
  void (*moduleObserver)(std::string_view shiftJisName) = nullptr;  // `ModuleObserver`

  // `PollCounter`: the statement hook's down-counter, and what it is reloaded
  // with (run_control.hpp, inline in the hook).
  uint32_t pollCounter = 0;
  uint32_t pollInterval = 10;  // kBuiltInOptionBlock.pollInterval

  std::string lastReportLine;  // error_report.cpp
  std::string programName;     // program_name.cpp: set at start-up

  // message_box.cpp: `MessageBoxPresenter`; nullptr: the terminal presenter.
  void (*messageBoxPresenter)(std::string_view caption, std::string_view text, MessageBoxIcon icon,
                              MessageBoxForm form) = nullptr;

  std::unique_ptr<ConsoleWindow> window;  // start_up.cpp: the program's console window
};

inline DOVRELT_STATE_CONSTINIT RunState g_runState{};

}  // namespace dovrelt

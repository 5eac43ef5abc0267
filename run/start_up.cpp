// The start-up sequence and the binding of run control to the console
// window, the channels and the string stack of the run.
#include "run/start_up.hpp"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_window.hpp"
#include "console/display_text.hpp"
#include "console/run_seams.hpp"
#include "io/channel_table.hpp"
#include "io/map_os_error.hpp"
#include "io/output_buffering.hpp"
#include "platform/console_backend.hpp"
#include "platform/console_signals.hpp"
#include "run/run_state_data.hpp"
#include "platform/environment_setting.hpp"
#include "platform/fatal_signal.hpp"
#include "platform/process_start.hpp"
#include "platform/restore_terminal.hpp"
#include "platform/standard_error.hpp"
#include "platform/user_store.hpp"
#include "run/error_report.hpp"
#include "run/exit_status.hpp"
#include "run/fatal_report.hpp"
#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/report_texts.hpp"
#include "run/run_control.hpp"
#include "values/extended.hpp"
#include "values/runtime_error.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

std::unique_ptr<ConsoleWindow>& g_window = g_runState.window;

ConsoleWindow* Window() { return ConsoleWindow::Current(); }

// ---- run control's services on the real console ----------------------------------

bool ConsoleExists() { return Window() && Window()->Exists(); }

void ConsoleWriteBytes(const char* bytes, size_t count) {
  if (ConsoleWindow* w = Window()) w->Write(bytes, count);
}

void ConsoleWaitForAnyKey(const char* text, size_t count) {
  FlushAllOutputQuietly();
  if (ConsoleWindow* w = Window()) w->WaitForAnyKey(text, count);
}

bool ConsoleInputEnded() {
  ConsoleWindow* w = Window();
  return w && w->InputEnded();
}

bool ConsolePumpWaitingMessages() {
  ConsoleWindow* w = Window();
  return w ? w->PumpWaitingMessages() : false;
}

// The first step of the termination: waiting messages handled, then the
// window closed without a question. A quit message among them ends the step
// (the window has gone with it). A closed window has no messages left, so
// the second handling comes to nothing here.
void CloseConsoleWindows() {
  ConsoleWindow* w = Window();
  if (!w) return;
  if (w->HandleWaitingMessages()) return;
  w->Close();
}

void QuietEnd() { TerminateRun(); }

RunServices ConsoleRunServices() {
  RunServices services;
  services.consoleExists = &ConsoleExists;
  services.consoleWrite = &ConsoleWriteBytes;
  services.waitForAnyKey = &ConsoleWaitForAnyKey;
  services.inputEnded = &ConsoleInputEnded;
  services.handleWaitingMessages = &ConsolePumpWaitingMessages;
  services.closeWindows = &CloseConsoleWindows;
  services.closeAllChannels = &CloseAllChannels;  // the table itself is static: nothing more to free
  services.emptyStringStack = &EmptyStringStack;
  return services;
}

// The fatal-signal handler's restorer. A failed check inside a library
// (SIGABRT) gets no report, but what buffered output holds back still
// reaches the files, as it would have without the buffer; after a processor
// exception's report nothing is left to write.
void RestoreAfterFatalSignal() {
  WritePendingOutputFromSignal();
  RestoreTerminal();
}

void ShowStartUpFailure(const char* text) {
  ShowMessageBox(MessageCaption(), text, MessageBoxIcon::Stop);
}

}  // namespace

int RunProgram(const char* executablePath, void (*mainRoutine)()) {
  // 1. The operating system's own error dialogs are kept away: a missing CD
  //    is an ordinary failed open.
  SuppressSystemErrorDialogs();

  // 2. Output buffering, when the user asked for it; a value that is no size
  //    ends the program before anything opens.
  SetOutputBufferSize(0);
  if (std::optional<std::string_view> setting = EnvironmentSetting("DOVRELT_OUTPUT_BUFFER");
      setting && !setting->empty()) {
    const std::optional<size_t> size = ParseOutputBufferSize(*setting);
    if (!size) {
      static const char kRefused[] =
          "dovrelt: DOVRELT_OUTPUT_BUFFER must be a size in bytes, up to 10 digits optionally followed by K or M "
          "(for example 1M), of at most 1 GiB (1024M)\n";
      WriteToStandardError(kRefused, sizeof kRefused - 1);
      return exit_status::kRefused;
    }
    SetOutputBufferSize(*size);
  }

  // 3. The program name, from the path the executable was started by; the
  //    arguments are not used.
  SetProgramName(ProgramNameFromPath(ShiftJisFromUtf8(ExecutablePath(executablePath))));

  // 4. The option block.
  ApplyOptionBlock(kBuiltInOptionBlock);

  // 5. Breaking on: Ctrl+C read by the line editor runs the break
  //    procedure; a window gone during a key wait ends the run quietly.
  SetBreakProcedureRoutine(&BreakProcedure);
  SetWindowGoneRoutine(&QuietEnd);
  // A run stopped by Ctrl+Z may stay stopped for long: its files are
  // written before it stops.
  SetBeforeStopRoutine(&FlushAllOutputQuietly);

  // 6. The console's "window class": the terminal or the plain stream.
  ConsoleOpenFailure failure = ConsoleOpenFailure::CannotOpenWindow;
  std::unique_ptr<ConsoleBackend> backend = OpenConsoleBackend(&BreakRequest, &failure);
  if (!backend) {
    ShowStartUpFailure(failure == ConsoleOpenFailure::NotEnoughMemory ? kNotEnoughMemoryText
                                                                      : kCannotOpenWindowText);
    return exit_status::kNoConsole;
  }

  // 7. The channel table's device slots are built in; the window is made
  //    and shown.
  try {
    g_window = std::make_unique<ConsoleWindow>(std::move(backend), ProgramName());
  } catch (const std::bad_alloc&) {
    ShowStartUpFailure(kNotEnoughMemoryText);
    return exit_status::kNoConsole;
  }

  // 8. The processor-exception handler, its texts prepared now.
  PrepareUserStore();
  PrepareFatalReport();
  InstallFatalSignalHandlers(&ReportFatalException, &RestoreAfterFatalSignal, &RepeatFatalMessage);

  // 9. The run's services, the error report, the floating unit.
  SetRunServices(ConsoleRunServices());
  RaiseHandler previousHandler = SetRaiseHandler(&ReportingRaiseHandler);
  ApiErrorObserver previousObserver = SetApiErrorObserver(&WriteApiErrorValue);
  ResetFloatUnit();

  // 10. The main routine; every way out comes back here.
  RunUntilTerminated(mainRoutine);

  // 11. The handler removed, the console and the terminal given back.
  RemoveFatalSignalHandlers();
  SetApiErrorObserver(previousObserver);
  SetRaiseHandler(previousHandler);
  SetRunServices(RunServices{});
  SetBreakProcedureRoutine(nullptr);
  SetWindowGoneRoutine(nullptr);
  SetBeforeStopRoutine(nullptr);
  g_window.reset();
  RestoreTerminal();
  return ExitCode();
}

}  // namespace dovrelt

// The statement hook's cadence, the break procedure, the end statement and
// the termination sequence, against a double of the console.
#include "run/run_control.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "io/channel_table.hpp"
#include "run/error_report.hpp"
#include "run/program_name.hpp"
#include "run/run_services_double.hpp"
#include "support/fresh_state.hpp"
#include "support/scratch_folder.hpp"
#include "values/error_codes.hpp"
#include "values/string_stack.hpp"

namespace dovrelt {
namespace {

using testing_support::kTestModule;
using testing_support::MessageBoxRecorder;
using testing_support::RunMain;
using testing_support::RunServicesDouble;


// "\r\n中断しました Dovrelt.cpp[30行] " and the key prompt.
const std::string kBreakAtLine30 =
    "\r\n\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB5\x82\xBD Dovrelt.cpp[30\x8D\x73] "
    "\r\n\x94\x43\x88\xD3\x82\xCC\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";

// The double stands in for the console and the closing steps. It logs them in events, counts pumps
// and collects the written text in screen, so a test can check both what happened and in which
// order.
class RunControlTest : public testing_support::FreshState {
 protected:
  // With this handler a raise goes through the error report. The default one throws RaisedError
  // instead, as the last test shows.
  void SetUp() override { SetRaiseHandler(&ReportingRaiseHandler); }
  RunServicesDouble services_;
};

// The hook pumps on its first call and then on every 11th after it: 1, 1 + 11 = 12, and so on up
// to 1 + 4 * 11 = 45.
TEST_F(RunControlTest, HookPumpsOnCalls1And12And23) {
  std::vector<int> pumpedAt;
  RunMain([&] {
    for (int call = 1; call <= 45; ++call) {
      int before = services_.pumps;
      StatementHook();
      if (services_.pumps != before) pumpedAt.push_back(call);
    }
  });
  EXPECT_EQ((std::vector<int>{1, 12, 23, 34, 45}), pumpedAt);
}

TEST_F(RunControlTest, PendingBreakIsHonouredOnACallThatDoesNotPump) {
  int statementsRun = 0;
  RunMain([&] {
    StatementHook();  // pumps
    for (uint16_t line = 28; line <= 40; ++line) {
      SetSourceLine(line);
      ++statementsRun;
      if (line == 30) BreakRequest = 1;  // Ctrl+C while line 30 runs
      StatementHook();
    }
  });
  EXPECT_EQ(3, statementsRun);  // lines 28, 29, 30: nothing after the hook of line 30
  // Honouring the break also clears the request, so it cannot end a later run.
  EXPECT_EQ(0, BreakRequest);
  EXPECT_EQ(kBreakAtLine30, services_.screen);
  // One "pump" proves that call 4 did not pump. The message and the key wait come before the
  // windows are closed.
  EXPECT_EQ((std::vector<std::string>{"pump", "write", "wait", "close windows", "close channels",
                                      "empty strings"}),
            services_.events);
  EXPECT_TRUE(TerminatingFlag());
  EXPECT_EQ(0, ExitCode());
}

TEST_F(RunControlTest, BreakWithTheConsoleGoneIsAWarningBox) {
  // The recorder must exist before the run, so that the box lands in it.
  MessageBoxRecorder boxes;
  SetProgramName("Dovrelt");
  services_.consoleUp = false;
  RunMain([&] {
    SetSourceLine(30);
    BreakProcedure();
  });
  // The name outlives the run, so it is emptied again for the tests that follow.
  SetProgramName("");
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Dovrelt.EXE", boxes.boxes[0].caption);
  // The box carries the same text as the console would, key prompt included.
  EXPECT_EQ(kBreakAtLine30, boxes.boxes[0].text);
  EXPECT_EQ(MessageBoxIcon::Warning, boxes.boxes[0].icon);
  EXPECT_EQ(MessageBoxForm::Plain, boxes.boxes[0].form);
  EXPECT_EQ("", services_.screen);
}

TEST_F(RunControlTest, QuitAtAPumpEndsTheRunQuietly) {
  int statementsRun = 0;
  // Returning true from a pump stands for quit. The second pump falls on hook call 12, and each
  // statement is counted before its hook, hence 12 statements below.
  services_.onPump = [&] { return services_.pumps == 2; };  // window closed during the computation
  RunMain([&] {
    for (;;) {
      ++statementsRun;
      StatementHook();
    }
  });
  EXPECT_EQ(12, statementsRun);
  EXPECT_EQ("", services_.screen);
  // Unlike a break, a quit has neither "write" nor "wait" before the closing steps.
  EXPECT_EQ((std::vector<std::string>{"pump", "pump", "close windows", "close channels",
                                      "empty strings"}),
            services_.events);
  EXPECT_EQ(0, ExitCode());
}

TEST_F(RunControlTest, EndRunClosesAtOnceWithItsCode) {
  for (uint16_t code : {uint16_t{0}, uint16_t{7}, uint16_t{65535}}) {
    // The double lives through all three runs, so the events of the previous code must go first.
    services_.events.clear();
    bool after = false;
    RunMain([&] {
      EndRun(code);
      // Stays unreached, because EndRun leaves the main routine instead of returning to it.
      after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(code, ExitCode());
    EXPECT_TRUE(TerminatingFlag());
    EXPECT_EQ((std::vector<std::string>{"close windows", "close channels", "empty strings"}),
              services_.events);
  }
}

TEST_F(RunControlTest, AMainRoutineThatReturnsEndsThroughTheSequence) {
  RunMain([] {});
  EXPECT_EQ((std::vector<std::string>{"close windows", "close channels", "empty strings"}),
            services_.events);
}

TEST_F(RunControlTest, AForeignExceptionStillEndsThroughTheSequence) {
  ::testing::internal::CaptureStderr();
  // A std::logic_error is not a runtime error raised through RaiseRuntimeError, yet it must not
  // escape the run: it gives a line on standard error, exit code 5 and the usual closing steps.
  RunMain([] { throw std::logic_error("a fault of the program"); });
  EXPECT_EQ("dovrelt: the run was ended by a fault of the program\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ((std::vector<std::string>{"close windows", "close channels", "empty strings"}),
            services_.events);
  EXPECT_EQ(5, ExitCode());
}

TEST_F(RunControlTest, RaisesDuringTerminationAreIgnored) {
  bool afterRaise = false;
  // The raise happens inside the "close channels" step. It leaves the callback at once, so
  // afterRaise stays false, but "empty strings" still follows.
  services_.onCloseChannels = [&] {
    RaiseRuntimeError(error_code::kDiskFull, 0x1E02);  // a failing close: declined, the step abandoned
    afterRaise = true;
  };
  RunMain([] { EndRun(0); });
  EXPECT_FALSE(afterRaise);
  EXPECT_EQ("", services_.screen);  // no report
  EXPECT_EQ((std::vector<std::string>{"close windows", "close channels", "empty strings"}),
            services_.events);
  // The error is still marked as in progress although nothing was reported.
  EXPECT_TRUE(ErrorInProgress());
}

TEST_F(RunControlTest, WindowGoneWhileClosingGoesOnWithTheStorage) {
  // Closing the window ends the wait that was running, which ends the run
  // again: the sequence goes on from where it was, once.
  services_.onCloseWindows = [] { TerminateRun(); };
  RunMain([] { EndRun(0); });
  // Starting over after the nested TerminateRun would log "close windows" twice.
  EXPECT_EQ((std::vector<std::string>{"close windows", "close channels", "empty strings"}),
            services_.events);
}

TEST_F(RunControlTest, ANewRunStartsFromAFreshState) {
  // Leaves a line number, an exit code and the terminating flag behind for the second run to find
  // cleared.
  RunMain([] {
    SetSourceLine(99);
    EndRun(3);
  });
  // The double's own count is not part of the run state and goes on across runs, so only the
  // difference is compared.
  int pumpsBefore = services_.pumps;
  RunMain([&] {
    EXPECT_EQ(0, SourceLine());
    EXPECT_EQ(0, ExitCode());
    EXPECT_FALSE(ErrorInProgress());
    EXPECT_FALSE(TerminatingFlag());
    StatementHook();  // the counter starts at 0 again: this call pumps
    EXPECT_EQ(pumpsBefore + 1, services_.pumps);
  });
}

// A new run starts from fresh run values but keeps what start-up bound; the
// full reset also drops the bindings, as in a process just started.
TEST_F(RunControlTest, StateResetDropsRunValuesAndOnlyTheFullOneDropsBindings) {
  testing_support::ScratchFolder scratch;
  const std::string path = scratch / "left.txt";
  // This and the next two calls leave an open channel, a string on the stack and an error
  // location, one trace for each of the checks after the first reset.
  OpenChannel(path, OpenMode::NewOutput, ShareDefault, 3, std::nullopt);
  PushStringConstant("left over");
  // Code 0 has to come back to the caller here, outside a run, leaving 0x1234 as the last
  // location.
  RaiseRuntimeError(0, 0x1234);

  ResetAllState(StateReset::RunValues);
  EXPECT_EQ(nullptr, BoundSlot(3));
  EXPECT_EQ("\x1A", testing_support::ReadFileBytes(path));  // closed with its end mark
  EXPECT_EQ(0u, StringStackDepth());
  EXPECT_EQ(0u, LastRaisedError().location);
  EXPECT_NE(nullptr, CurrentRunServices().consoleWrite);
  // SetRaiseHandler returns the handler it replaces, so setting the same one again reads the
  // binding without changing it.
  EXPECT_EQ(&ReportingRaiseHandler, SetRaiseHandler(&ReportingRaiseHandler));

  ResetAllState(StateReset::Everything);
  EXPECT_EQ(nullptr, CurrentRunServices().consoleWrite);
  EXPECT_THROW(RaiseRuntimeError(5, 0x9903), RaisedError);  // the default handler again
}

}  // namespace
}  // namespace dovrelt

// The window's keyboard side: the key table, the type-ahead queue, the wait
// for any key, Ctrl+C, the window going away, the copy command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/break_request.hpp"
#include "console/console_window.hpp"
#include "console/key_intake.hpp"
#include "console/key_queue.hpp"
#include "console/run_seams.hpp"
#include "support/fake_console_backend.hpp"

namespace dovrelt {
namespace {

using testing_support::ByteEvent;
using testing_support::FakeConsoleBackend;
using testing_support::KeyEvent;
using testing_support::KindEvent;
using testing_support::ModifierEvent;
using testing_support::Sjis;

// Each test builds its own window on a fake backend. The break request is global, so it is cleared
// on both sides of a test; otherwise a test that ends with it pending, as the Ctrl+C one does,
// would disturb the next.
struct Console {
  Console() {
    BreakRequest = 0;
    auto backend = std::make_unique<FakeConsoleBackend>();
    // The raw pointer has to be taken before the move empties the local one. The window owns the
    // fake from then on, so the pointer is good only while the window lives.
    fake = backend.get();
    window = std::make_unique<ConsoleWindow>(std::move(backend), Sjis("ドヴレルト"));
  }
  ~Console() { BreakRequest = 0; }
  void Write(const std::string& bytes) { window->Write(bytes.data(), bytes.size()); }
  FakeConsoleBackend* fake;
  std::unique_ptr<ConsoleWindow> window;
};

TEST(KeyQueue, Holds255CodesWhereverTheIndexesStand) {
  KeyQueue queue;
  uint8_t code = 0;
  // 200 codes in and out leave the queue empty but with its indexes moved on, so the 255 codes
  // that follow do not start where a fresh queue would.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(queue.Put(1));
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(queue.Take(&code));
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(queue.Put(static_cast<uint8_t>(i))) << i;
  EXPECT_TRUE(queue.Full());
  // The refused code must leave the queue as it was: the takes below still give 0 to 254 in order,
  // and then nothing.
  EXPECT_FALSE(queue.Put(99));
  for (int i = 0; i < 255; ++i) {
    ASSERT_TRUE(queue.Take(&code));
    EXPECT_EQ(i, code);
  }
  EXPECT_FALSE(queue.Take(&code));
}

// The events go in order into one intake and only the result of the last is compared, so the
// earlier ones serve to set up state such as a held Shift.
struct IntakeCase {
  std::vector<ConsoleEvent> events;  // the last one is looked at
  KeyIntakeResult::Action action;
  int code;
};

TEST(KeyIntake, KeyTable) {
  using A = KeyIntakeResult::Action;
  // Home shows the state kept between events: 11 alone, 12 after Shift went down, and 11 again
  // once Shift was released. The flag in the key event itself also gives 12.
  const IntakeCase cases[] = {
      {{ByteEvent('a')}, A::QueueCode, 'a'},
      {{ByteEvent(13)}, A::QueueCode, 13},
      {{ByteEvent(0x82)}, A::QueueCode, 0x82},
      {{KeyEvent(PlatformKey::Home)}, A::QueueCode, 11},
      {{KeyEvent(PlatformKey::Home, true)}, A::QueueCode, 12},
      {{ModifierEvent(ModifierKey::Shift, true), KeyEvent(PlatformKey::Home)}, A::QueueCode, 12},
      {{ModifierEvent(ModifierKey::Shift, true), ModifierEvent(ModifierKey::Shift, false), KeyEvent(PlatformKey::Home)},
       A::QueueCode, 11},
      {{KeyEvent(PlatformKey::Clear)}, A::QueueCode, 12},
      {{KeyEvent(PlatformKey::End)}, A::QueueCode, 21},
      {{KeyEvent(PlatformKey::Insert)}, A::QueueCode, 18},
      {{KeyEvent(PlatformKey::Delete)}, A::QueueCode, 4},
      {{KeyEvent(PlatformKey::Left)}, A::QueueCode, 29},
      {{KeyEvent(PlatformKey::Right)}, A::QueueCode, 28},
      {{KeyEvent(PlatformKey::Up)}, A::QueueCode, 30},
      {{KeyEvent(PlatformKey::Down)}, A::QueueCode, 31},
      {{KeyEvent(PlatformKey::PageUp)}, A::QueueCode, 19},
      {{KeyEvent(PlatformKey::PageDown)}, A::QueueCode, 20},
      {{KeyEvent(PlatformKey::Execute)}, A::QueueCode, 13},
      {{KeyEvent(PlatformKey::F1)}, A::Nothing, 0},
      {{KeyEvent(PlatformKey::F11)}, A::Nothing, 0},
      {{KeyEvent(PlatformKey::F12)}, A::CopyScreenText, 0},
      {{ModifierEvent(ModifierKey::Ctrl, true)}, A::Nothing, 0},
  };
  for (const IntakeCase& c : cases) {
    // A new intake for each case keeps a Shift or Ctrl left down by one case from changing the
    // code of the next.
    KeyIntake intake;
    KeyIntakeResult result;
    for (const ConsoleEvent& e : c.events) result = intake.Take(e);
    EXPECT_EQ(c.action, result.action) << "case " << (&c - cases);
    // The code means something only when one is queued; the 0 in the other cases is a filler and
    // is not compared.
    if (c.action == A::QueueCode) {
      EXPECT_EQ(c.code, result.code) << "case " << (&c - cases);
    }
  }
}

TEST(KeyIntake, CtrlCQueuesCode3AndSetsTheBreakRequest) {
  BreakRequest = 0;
  KeyIntake intake;
  KeyIntakeResult result = intake.Take(ByteEvent(3));
  EXPECT_EQ(KeyIntakeResult::Action::QueueCode, result.action);
  EXPECT_EQ(3, result.code);
  // Taking the request also clears it, which is why the next line finds none pending.
  EXPECT_TRUE(TakeBreakRequest());
  EXPECT_FALSE(BreakRequestPending());
}

TEST(ConsoleWindow, IsTheCurrentConsoleWhileItLives) {
  {
    Console console;
    EXPECT_EQ(console.window.get(), CurrentConsolePort());
    EXPECT_EQ(console.window.get(), ConsoleWindow::Current());
    EXPECT_EQ(Sjis("ドヴレルト"), console.fake->title);
    EXPECT_EQ(ConsolePort::Designation::Ok, console.window->CheckWindow());
    console.Write("abc");
    EXPECT_EQ(3, console.window->CursorColumn());
  }
  // The inner block has destroyed the window by now, and with it the registration as the current
  // console.
  EXPECT_EQ(nullptr, CurrentConsolePort());
}

TEST(ConsoleWindow, HangUpIsTheQuitMessageAndTheWindowIsGone) {
  Console console;
  console.fake->Type({"ab"});
  console.fake->Add(KindEvent(ConsoleEvent::Kind::HangUp));
  EXPECT_TRUE(console.window->HandleWaitingMessages());
  EXPECT_FALSE(console.window->Exists());
  EXPECT_EQ(ConsolePort::Designation::Gone, console.window->CheckWindow());
  EXPECT_TRUE(console.fake->closed);
  // No event is left at this point, yet the answer is still "quit": the window stays gone, and a
  // caller that asks again gets the same answer.
  EXPECT_TRUE(console.window->HandleWaitingMessages());
  int frames = console.fake->frames;
  console.Write("lost");
  EXPECT_EQ(frames, console.fake->frames);
  char buffer[8];
  // Starting from 99 shows that the call itself sets the length to 0 when the window is gone.
  size_t length = 99;
  EXPECT_EQ(LineRead::WindowGone, console.window->ReadLine(buffer, 8, &length));
  EXPECT_EQ(0u, length);
}

// Bytes that are no text of the backend's encoding: the line being typed is
// refused (not taken, not echoed, the cursor on the next row), and the next
// line is read afresh; a key wait ends on them as on any key, and the
// computation's pump lets them go.
TEST(ConsoleWindow, AnUnreadableLineIsRefusedAndTheNextOneRead) {
  Console console;
  console.Write("? ");
  console.fake->Type({"ab"});
  console.fake->Add(KindEvent(ConsoleEvent::Kind::Unreadable));
  // The 13 ends the line and is not part of it, so the second read returns the two bytes "cd".
  console.fake->Type({"cd", 13});
  char buffer[256];
  size_t length = 99;
  EXPECT_EQ(LineRead::Refused, console.window->ReadLine(buffer, 255, &length));
  EXPECT_EQ(0u, length);
  EXPECT_EQ(1, console.fake->beeps);
  EXPECT_EQ("? \r\n", console.fake->stream);  // nothing of "ab"
  EXPECT_EQ(0, console.window->CursorColumn());
  ASSERT_EQ(LineRead::Taken, console.window->ReadLine(buffer, 255, &length));
  EXPECT_EQ("cd", std::string(buffer, length));

  console.fake->Add(KindEvent(ConsoleEvent::Kind::Unreadable));
  // False means no quit: unlike a hang-up, unreadable bytes leave the window in place.
  EXPECT_FALSE(console.window->HandleWaitingMessages());
  EXPECT_TRUE(console.window->Exists());
  console.fake->Add(KindEvent(ConsoleEvent::Kind::Unreadable));
  console.window->WaitForAnyKey("wait", 4);  // returns: the wait is over
  EXPECT_TRUE(console.window->Exists());
}

TEST(ConsoleWindow, PumpWithoutMessagesReturnsAtOnce) {
  Console console;
  EXPECT_FALSE(console.window->HandleWaitingMessages());
  EXPECT_EQ(0, console.fake->hangUps);  // it never waited
}

// The statement hook's pump leaves to a later pump what the backend defers;
// every other look at the waiting messages takes them in at once.
TEST(ConsoleWindow, ThePumpLeavesWhatTheBackendDefersToALaterPump) {
  Console console;
  console.fake->Type({"a"});
  console.fake->deferAtPump = true;
  EXPECT_FALSE(console.window->PumpWaitingMessages());
  // The deferred "a" has not reached the key queue, and asking whether a key waits does not fetch
  // it either.
  EXPECT_FALSE(console.window->KeyWaiting());
  console.fake->deferAtPump = false;
  EXPECT_FALSE(console.window->PumpWaitingMessages());
  EXPECT_TRUE(console.window->KeyWaiting());
  console.fake->Type({"b"});
  console.fake->deferAtPump = true;
  // Deferring is switched on again here, but this call takes the "b" in regardless, which the
  // empty event list proves.
  EXPECT_FALSE(console.window->HandleWaitingMessages());
  EXPECT_TRUE(console.fake->events.empty()) << "the termination's look asks every time";
}

TEST(ConsoleWindow, CtrlCDuringInputRunsTheBreakProcedure) {
  Console console;
  console.Write("? ");
  console.fake->Type({"12", 3, "unread"});
  char buffer[256];
  size_t length;
  // The throw stands for the break procedure, which does not return to the reader, so the length
  // is never set or looked at. The request stays pending and the caret is hidden on the way out.
  EXPECT_THROW(console.window->ReadLine(buffer, 255, &length), BreakProcedureCalled);
  EXPECT_TRUE(BreakRequestPending());
  EXPECT_FALSE(console.window->CaretVisible());
}

TEST(ConsoleWindow, BreakSignalCountsAsCtrlC) {
  Console console;
  console.fake->Add(KindEvent(ConsoleEvent::Kind::Interrupt));
  EXPECT_FALSE(console.window->HandleWaitingMessages());
  EXPECT_TRUE(BreakRequestPending());
  // The signal leaves a key in the queue as well as the request, just as a typed Ctrl+C queues
  // code 3.
  EXPECT_TRUE(console.window->KeyWaiting());
}

TEST(WaitForAnyKey, KeysThatQueueNothingDoNotEndIt) {
  Console console;
  console.fake->Type({"typed ahead"});
  // This moves the typed text into the key queue before the wait begins, so the test shows that
  // codes already queued do not end the wait.
  console.window->HandleWaitingMessages();
  console.fake->Add(KeyEvent(PlatformKey::F1));
  console.fake->Add(ModifierEvent(ModifierKey::Shift, true));
  console.fake->Add(ModifierEvent(ModifierKey::Shift, false));
  console.fake->Add(KeyEvent(PlatformKey::F12));
  // The first event here that queues a code (29), and so the one that ends the wait; F1, Shift and
  // F12 before it queue nothing.
  console.fake->Add(KeyEvent(PlatformKey::Left));
  console.fake->Add(ByteEvent('z'));
  std::string text = "\r\n" + Sjis("任意のキーを押してください");
  console.window->WaitForAnyKey(text.data(), text.size());
  EXPECT_EQ(1u, console.fake->events.size());  // the key after the arrow is still waiting
  EXPECT_FALSE(console.window->KeyWaiting());   // neither the type-ahead nor the arrow is left
  // The leading line break puts the text on row 1, and the cursor ends at the start of row 2. The
  // outer parentheses keep the macro from splitting the braces at their comma.
  EXPECT_EQ((ConsoleCursor{0, 2}), console.window->Screen().cursor);
  // The mouse is switched on for the wait and off again after it.
  EXPECT_EQ((std::vector<bool>{true, false}), console.fake->mouseChanges);
  EXPECT_FALSE(console.window->CaretVisible());
  // F12 copied the screen on the way.
  EXPECT_EQ(Sjis("任意のキーを押してください") + "\r\n", console.fake->clipboard);
}

TEST(WaitForAnyKey, DoubleClickEndsIt) {
  Console console;
  console.fake->Add(KindEvent(ConsoleEvent::Kind::DoubleClick));
  console.fake->Add(ByteEvent('z'));
  console.window->WaitForAnyKey("?", 1);
  // The "z" is still there, so the double click alone ended the wait.
  EXPECT_EQ(1u, console.fake->events.size());
  EXPECT_TRUE(console.fake->waits.back().caretVisible);
}

TEST(WaitForAnyKey, WindowGoingAwayEndsTheRun) {
  Console console;
  // F5 does not end the wait, and once the events run out the fake reports the window as gone. The
  // wait then ends the run by a throw instead of returning as if a key had come.
  console.fake->Add(KeyEvent(PlatformKey::F5));
  EXPECT_THROW(console.window->WaitForAnyKey("?", 1), WindowGoneEndCalled);
  EXPECT_FALSE(console.window->Exists());
  EXPECT_TRUE(console.fake->closed);
}

}  // namespace
}  // namespace dovrelt

// A double of the services run control uses: a console that records what is
// written and waited for, and a log of the termination steps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/message_box.hpp"
#include "run/run_control.hpp"

namespace dovrelt::testing_support {

struct RunServicesDouble {
  bool consoleUp = true;
  std::string screen;              // every ConsoleWrite and wait text, in order
  std::vector<std::string> events;  // "write", "wait", "pump", "close windows", ...
  int pumps = 0;
  std::function<bool()> onPump;     // returns true for the quit message
  std::function<void()> onWait;     // runs inside WaitForAnyKey
  std::function<void()> onCloseWindows;
  std::function<void()> onCloseChannels;

  static RunServicesDouble*& Current() {
    static RunServicesDouble* current = nullptr;
    return current;
  }

  RunServicesDouble() {
    Current() = this;
    RunServices services;
    services.consoleExists = [] { return Current()->consoleUp; };
    services.consoleWrite = [](const char* bytes, size_t count) {
      Current()->screen.append(bytes, count);
      Current()->events.push_back("write");
    };
    services.waitForAnyKey = [](const char* text, size_t count) {
      Current()->screen.append(text, count);
      Current()->events.push_back("wait");
      if (Current()->onWait) Current()->onWait();
    };
    services.handleWaitingMessages = [] {
      ++Current()->pumps;
      Current()->events.push_back("pump");
      return Current()->onPump ? Current()->onPump() : false;
    };
    services.closeWindows = [] {
      Current()->events.push_back("close windows");
      if (Current()->onCloseWindows) Current()->onCloseWindows();
    };
    services.closeAllChannels = [] {
      Current()->events.push_back("close channels");
      if (Current()->onCloseChannels) Current()->onCloseChannels();
    };
    services.emptyStringStack = [] { Current()->events.push_back("empty strings"); };
    SetRunServices(services);
  }
  ~RunServicesDouble() {
    SetRunServices(RunServices{});
    Current() = nullptr;
  }
  RunServicesDouble(const RunServicesDouble&) = delete;
  RunServicesDouble& operator=(const RunServicesDouble&) = delete;
};

// What message boxes the run showed (caption, text).
struct MessageBoxRecorder {
  struct Box {
    std::string caption, text;
    MessageBoxIcon icon;
    MessageBoxForm form;
  };
  std::vector<Box> boxes;

  static MessageBoxRecorder*& Current() {
    static MessageBoxRecorder* current = nullptr;
    return current;
  }
  MessageBoxRecorder() {
    Current() = this;
    previous_ = SetMessageBoxPresenter(
        [](std::string_view caption, std::string_view text, MessageBoxIcon icon, MessageBoxForm form) {
          Current()->boxes.push_back({std::string(caption), std::string(text), icon, form});
        });
  }
  ~MessageBoxRecorder() {
    SetMessageBoxPresenter(previous_);
    Current() = nullptr;
  }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

 private:
  MessageBoxPresenter previous_ = nullptr;
};

// The module record of the tests: "Dovrelt.cpp".
inline const ModuleRecord kTestModule{11, "Dovrelt.cpp"};

// Runs `body` as the main routine of a run, inside the start-up boundary,
// with the test module as main and current module.
inline void RunMain(std::function<void()> body) {
  static std::function<void()> current;
  current = std::move(body);
  RunUntilTerminated([] {
    SetModule(ModuleRole::Main, kTestModule);
    SetModule(ModuleRole::Current, kTestModule);
    current();
  });
  current = nullptr;
}

}  // namespace dovrelt::testing_support

// A child process for the Windows tests: a program of the build started with
// arguments, its standard input a pipe, its standard output and error
// gathered on threads of their own, so that a chatty child never blocks.
// The child inherits this process's environment (set it with
// ScopedEnvironment before starting).
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dovrelt::testing_support {

class WindowsChild {
 public:
  // `commandName`, when given, is the program's name on its command line
  // (its argv[0]) instead of `program`. With `errorFile`, standard error
  // goes to that file (made anew) instead of a pipe.
  WindowsChild(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& commandName = "", const std::string& errorFile = "") {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead = nullptr, outWrite = nullptr, errWrite = nullptr;
    if (!CreatePipe(&inRead, &input_, &inherit, 0) || !CreatePipe(&output_, &outWrite, &inherit, 0)) return;
    if (errorFile.empty()) {
      if (!CreatePipe(&errors_, &errWrite, &inherit, 0)) return;
      SetHandleInformation(errors_, HANDLE_FLAG_INHERIT, 0);
    } else {
      errWrite = CreateFileW(Wide(errorFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (errWrite == INVALID_HANDLE_VALUE) return;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    const std::wstring application = Wide(program);
    std::wstring commandLine = Quote(commandName.empty() ? application : Wide(commandName));
    for (const std::string& argument : arguments) commandLine += L" " + Quote(Wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    started_ = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started_) return;
    outputReader_ = std::thread([this] { Drain(output_, output); });
    if (errors_) errorReader_ = std::thread([this] { Drain(errors_, errorOutput); });
  }

  ~WindowsChild() {
    if (started_ && !finished_) {
      TerminateProcess(process_.hProcess, 1);
      Finish(10000);
    }
    CloseInput();
    if (output_) CloseHandle(output_);
    if (errors_) CloseHandle(errors_);
  }

  WindowsChild(const WindowsChild&) = delete;
  WindowsChild& operator=(const WindowsChild&) = delete;

  bool Started() const { return started_; }

  void WriteInput(const std::string& bytes) {
    DWORD put = 0;
    WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  }

  void CloseInput() {
    if (input_) CloseHandle(input_);
    input_ = nullptr;
  }

  // Waits for the end (killing the child after `timeoutMilliseconds`) and
  // returns its exit code; the output is complete afterwards.
  DWORD Finish(DWORD timeoutMilliseconds) {
    if (!started_) return ~DWORD{0};
    if (WaitForSingleObject(process_.hProcess, timeoutMilliseconds) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 0xDEAD);
      WaitForSingleObject(process_.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    if (!finished_) {
      outputReader_.join();
      if (errorReader_.joinable()) errorReader_.join();
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
      finished_ = true;
    }
    return code;
  }

  std::string output;
  std::string errorOutput;

 private:
  static std::wstring Wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
  }

  // The arguments the tests pass hold no quotes or trailing backslashes.
  static std::wstring Quote(const std::wstring& argument) { return L"\"" + argument + L"\""; }

  void Drain(HANDLE from, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      into.append(buffer, got);
    }
  }

  bool started_ = false;
  bool finished_ = false;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE errors_ = nullptr;
  PROCESS_INFORMATION process_{};
  std::thread outputReader_;
  std::thread errorReader_;
  std::mutex mutex_;
};

}  // namespace dovrelt::testing_support

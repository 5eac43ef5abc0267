// Running programs from tests: a command's exit status and output, or a
// child whose standard input and output are pipes the test holds.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace dovrelt::testing_support {

inline long NowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

inline void SleepMilliseconds(long milliseconds) {
  struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

class ChildProcess {
 public:
  // Starts `argv` (found on PATH when it has no slash) with its standard
  // input and output on pipes; standard error is inherited. With
  // `ownProcessGroup` the child leads a process group of its own in this
  // session, so that job-control stops reach it even when this process's
  // group is orphaned (the kernel discards them there).
  explicit ChildProcess(const std::vector<std::string>& argv, bool ownProcessGroup = false) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownProcessGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~ChildProcess() {
    CloseInput();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  void WriteInput(std::string_view bytes) {
    while (!bytes.empty() && input_ >= 0) {
      ssize_t n = ::write(input_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // Reads output until it contains `text` or the time is up; returns all
  // output read so far.
  const std::string& ReadOutputUntil(std::string_view text, long timeoutMilliseconds) {
    long end = NowMilliseconds() + timeoutMilliseconds;
    while (output_ >= 0 && output.find(text) == std::string::npos) {
      long left = end - NowMilliseconds();
      if (left <= 0) break;
      struct pollfd p = {output_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(output_);
        output_ = -1;
        break;
      }
      output.append(buffer, static_cast<size_t>(n));
    }
    return output;
  }

  // Reads all output until the child closes it, then waits for the exit.
  // Returns the exit status, or -1 when the child is still running after
  // the time given (it is then killed).
  int Finish(long timeoutMilliseconds) {
    long end = NowMilliseconds() + timeoutMilliseconds;
    ReadOutputUntil(std::string_view("\x01\x02\x03never"), timeoutMilliseconds);
    while (pid_ > 0 && status_ < 0) {
      int status;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (NowMilliseconds() > end) return -1;
      SleepMilliseconds(10);
    }
    return status_;
  }

  std::string output;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = -1;
};

// Runs a command to its end with no input; its exit status and output.
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult RunCommand(const std::vector<std::string>& argv, long timeoutMilliseconds = 10000) {
  ChildProcess child(argv);
  CommandResult result;
  if (!child.Started()) return result;
  child.CloseInput();
  result.status = child.Finish(timeoutMilliseconds);
  result.output = child.output;
  return result;
}

// The lines of a file (the records of a probe), empty when it is missing.
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits until the file has a line equal to `line`.
inline bool WaitForLine(const std::string& path, const std::string& line, long timeoutMs = 10000) {
  long end = NowMilliseconds() + timeoutMs;
  do {
    for (const std::string& l : FileLines(path))
      if (l == line) return true;
    SleepMilliseconds(20);
  } while (NowMilliseconds() < end);
  return false;
}

}  // namespace dovrelt::testing_support

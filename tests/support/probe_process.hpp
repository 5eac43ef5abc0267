// Running a probe program as a child process without a controlling
// terminal: standard input from a text, standard output and error captured,
// extra environment variables, no core file. For probes whose way of ending
// (exit status, signal) is what a test checks.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace dovrelt::testing_support {

struct ProbeResult {
  int status = 0;  // as from waitpid
  std::string out;
  std::string err;

  int ExitStatus() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  int Signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

using ProbeEnvironment = std::vector<std::pair<std::string, std::string>>;

class ProbeProcess {
 public:
  ProbeProcess(const std::vector<std::string>& args, const ProbeEnvironment& environment = {},
               const std::string& input = "")
      : input_(input) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();  // no controlling terminal: message boxes go to standard error
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (input_.empty()) CloseInput();
  }
  ~ProbeProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  // Pumps input and output until standard output holds `text` (true), or
  // the time runs out or the output ends (false).
  bool WaitForOutput(const std::string& text, int milliseconds = 20000) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (result_.out.find(text) == std::string::npos) {
      if (out_ < 0 && err_ < 0) return false;
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (spent >= milliseconds || !PumpOnce(static_cast<int>(milliseconds - spent))) return false;
    }
    return true;
  }

  void Signal(int signal) { kill(pid_, signal); }

  // Pumps until the child has closed its output, then reaps it.
  ProbeResult Finish() {
    while ((out_ >= 0 || err_ >= 0) && PumpOnce(30000)) {
    }
    if (out_ >= 0 || err_ >= 0) kill(pid_, SIGKILL);  // hung
    waitpid(pid_, &result_.status, 0);
    pid_ = -1;
    return result_;
  }

 private:
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  bool PumpOnce(int timeout) {
    pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {in_, POLLOUT, 0}};
    if (poll(fds, 3, timeout) <= 0) return false;
    char chunk[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        (i == 0 ? result_.out : result_.err).append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        (i == 0 ? out_ : err_) = -1;
      }
    }
    if (in_ >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in_, input_.data() + written_, input_.size() - written_);
      if (n > 0) written_ += static_cast<size_t>(n);
      if (n <= 0 || written_ == input_.size()) CloseInput();
    }
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string input_;
  size_t written_ = 0;
  ProbeResult result_;
};

inline ProbeResult RunProbe(const std::vector<std::string>& args, const ProbeEnvironment& environment = {},
                            const std::string& input = "") {
  return ProbeProcess(args, environment, input).Finish();
}

// A program or library built beside the tests.
inline std::string BuiltFile(const char* name) {
  const char* dir = std::getenv("DOVRELT_BINARY_DIR");
  return std::string(dir ? dir : DOVRELT_BINARY_DIR) + "/" + name;
}

}  // namespace dovrelt::testing_support

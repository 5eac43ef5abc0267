// Complete runs of the built program on the bench sample CD (11 x 11 sheets,
// 2200 x 2200 cells), dialogue piped in, at the guidance window of
// 0.10 x 0.15 degrees and at the largest window the run accepts. Each run
// is measured from outside: wall time, user and system CPU and peak resident
// memory of the child (wait4), and its read and write system calls and bytes
// (/proc/PID/io, read while the finished child is still a zombie). Right
// after each run, in the same process, a bare loop of write(2) calls of the
// run's average write size gives the cost of one write on this machine now,
// so the run's CPU per output item can be set against it. Each window runs
// twice: unbuffered (the default, one write per item) and with
// DOVRELT_OUTPUT_BUFFER=1M; after each run, writing the same number of bytes
// with 1 MiB writes gives the cost of the bytes themselves.
//
//   full_run_bench [--cd DIR] [--work DIR] [--bare-writes N] [benchmark flags]
//
// The CD is made with make_sample_cd next to this program when DIR has no
// "zumei.csv". Output items counted: the items of the ".MIF", cell list,
// cell index and ".mid" statements (33 per cell, 14 for the header); the few
// console items are not counted, which makes the per-item figures slightly
// pessimistic. Goals, unbuffered: at most 1.1 read and write calls per item
// and CPU per item at most 1.15 bare writes; buffered, at the largest window:
// CPU at most 4 times that of the 1 MiB writes and peak memory at most 48 MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Window {
  const char* name;
  const char* ymax;
  const char* ymin;
  const char* xmax;
  const char* xmin;
};

// Inside the CD's 35.667-36.583 N, 138.5-139.875 E. The largest window runs
// from the southernmost row to the northernmost and from the westernmost
// column to the CD's east edge: 2200 rows by 2200 columns.
constexpr Window kGuidanceWindow = {"guidance_0.10x0.15", "36.15", "36.05", "139.3", "139.15"};
constexpr Window kLargestWindow = {"largest_2200x2200", "36.5834", "35.6669", "139.875", "138.5"};

constexpr long kItemsPerCell = 14 + 5 + 3 + 11;  // polygon, cell list, cell index, attribute row
constexpr long kHeaderItems = 14;

constexpr double kGoalCallsPerItem = 1.1;
constexpr double kGoalCpuPerItemInBareWrites = 1.15;
constexpr double kGoalBufferedCpuInLargeWrites = 4;
constexpr double kGoalPeakMiB = 48;
constexpr size_t kLargeWriteBytes = size_t{1} << 20;
constexpr const char* kBufferSetting = "DOVRELT_OUTPUT_BUFFER=1M";

struct Settings {
  std::string binaryDir;
  std::string cd;
  std::string work;
  long bareWrites = 2000000;
};
Settings g_settings;

struct Figures {
  std::string window;
  bool buffered = false;
  bool ok = false;
  double wallSeconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  double peakMiB = 0;
  unsigned long long readCalls = 0, writeCalls = 0, bytesRead = 0, bytesWritten = 0;
  long cells = 0;
  long items = 0;
  double bareWriteSeconds = 0;  // CPU of one bare write of the average size (unbuffered runs)
  double averageWriteBytes = 0;
  double largeWriteSeconds = 0;  // CPU of writing bytesWritten with 1 MiB writes

  double CallsPerItem() const { return static_cast<double>(readCalls + writeCalls) / items; }
  double CpuPerItem() const { return (userSeconds + systemSeconds) / items; }
  double CpuRatio() const { return CpuPerItem() / bareWriteSeconds; }
  double LargeWriteRatio() const { return (userSeconds + systemSeconds) / largeWriteSeconds; }
};
std::vector<Figures> g_results;

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned long long IoField(const std::string& io, const char* name) {
  const size_t at = io.find(std::string(name) + ": ");
  return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + std::strlen(name) + 2, nullptr, 10);
}

// The cell count the run showed after "データ数：".
long CellCount(const std::string& transcript) {
  const std::string mark = "データ数：";
  const size_t at = transcript.find(mark);
  return at == std::string::npos ? -1 : std::strtol(transcript.c_str() + at + mark.size(), nullptr, 10);
}

// Runs the program once in `dir` with the window's dialogue; the transcript
// goes to dir/transcript.txt.
Figures RunProgram(const Window& w, bool buffered, const std::string& dir) {
  Figures f;
  f.window = w.name;
  f.buffered = buffered;
  const std::string answers =
      std::string("r:\n") + w.ymax + "\n" + w.ymin + "\n" + w.xmax + "\n" + w.xmin + "\nbench\n\n";
  const std::string answerFile = dir + "/answers.txt";
  std::ofstream(answerFile) << answers;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DOVRELT_DRIVES=", 15) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 &&
        std::strncmp(*e, "DOVRELT_OUTPUT_BUFFER=", 22) != 0) {
      env.push_back(*e);
    }
  }
  if (buffered) env.push_back(kBufferSetting);
  env.push_back("DOVRELT_DRIVES=r:" + g_settings.cd);
  env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string program = g_settings.binaryDir + "/dovrelt";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, answerFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/transcript.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  const double start = Now();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return f;

  // The counters of a finished process stay readable until it is reaped.
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  f.wallSeconds = Now() - start;
  const std::string io = ReadAll("/proc/" + std::to_string(pid) + "/io");
  int status = 0;
  rusage usage;
  wait4(pid, &status, 0, &usage);

  f.userSeconds = Seconds(usage.ru_utime);
  f.systemSeconds = Seconds(usage.ru_stime);
  f.peakMiB = usage.ru_maxrss / 1024.0;
  f.readCalls = IoField(io, "syscr");
  f.writeCalls = IoField(io, "syscw");
  f.bytesRead = IoField(io, "rchar");
  f.bytesWritten = IoField(io, "wchar");
  f.cells = CellCount(ReadAll(dir + "/transcript.txt"));
  f.items = kItemsPerCell * f.cells + kHeaderItems;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && f.cells > 0 && fs::exists(dir + "/bench.mid") &&
         !io.empty();
  return f;
}

// CPU seconds of one write(2) of `size` bytes to a file in `dir`.
double BareWriteCost(const std::string& dir, size_t size, long count) {
  const std::string path = dir + "/bare.out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  std::vector<char> bytes(size ? size : 1, ' ');
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  for (long i = 0; i < count; ++i) {
    if (::write(fd, bytes.data(), size) < 0) break;
  }
  getrusage(RUSAGE_SELF, &after);
  ::close(fd);
  fs::remove(path);
  return (Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_stime)) /
         count;
}

// CPU seconds of writing `total` bytes to a file in `dir` with 1 MiB writes.
double LargeWriteCost(const std::string& dir, unsigned long long total) {
  const std::string path = dir + "/large.out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  std::vector<char> bytes(kLargeWriteBytes, ' ');
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  for (unsigned long long done = 0; done < total;) {
    const size_t n = static_cast<size_t>(std::min<unsigned long long>(kLargeWriteBytes, total - done));
    if (::write(fd, bytes.data(), n) < 0) break;
    done += n;
  }
  getrusage(RUSAGE_SELF, &after);
  ::close(fd);
  fs::remove(path);
  return Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_stime);
}

void BM_FullRun(benchmark::State& state, Window window, bool buffered) {
  for (auto _ : state) {
    const std::string dir = g_settings.work + "/" + window.name;
    fs::remove_all(dir);
    fs::create_directories(dir + "/config");
    Figures f = RunProgram(window, buffered, dir);
    state.SetIterationTime(f.wallSeconds);
    fs::remove_all(dir);
    if (!f.ok) {
      state.SkipWithError("the run did not finish normally");
      return;
    }
    fs::create_directories(dir);
    f.averageWriteBytes = static_cast<double>(f.bytesWritten) / static_cast<double>(f.writeCalls);
    if (!buffered) {
      f.bareWriteSeconds = BareWriteCost(dir, static_cast<size_t>(f.averageWriteBytes + 0.5), g_settings.bareWrites);
    }
    f.largeWriteSeconds = LargeWriteCost(dir, f.bytesWritten);
    fs::remove_all(dir);

    state.counters["cells"] = static_cast<double>(f.cells);
    state.counters["items"] = static_cast<double>(f.items);
    state.counters["user_s"] = f.userSeconds;
    state.counters["sys_s"] = f.systemSeconds;
    state.counters["peak_MiB"] = f.peakMiB;
    state.counters["bytes_written"] = static_cast<double>(f.bytesWritten);
    state.counters["read_calls"] = static_cast<double>(f.readCalls);
    state.counters["write_calls"] = static_cast<double>(f.writeCalls);
    state.counters["calls_per_item"] = f.CallsPerItem();
    state.counters["cpu_us_per_item"] = f.CpuPerItem() * 1e6;
    state.counters["large_write_cpu_s"] = f.largeWriteSeconds;
    state.counters["cpu_in_large_writes"] = f.LargeWriteRatio();
    if (!buffered) {
      state.counters["bare_write_us"] = f.bareWriteSeconds * 1e6;
      state.counters["cpu_per_item_in_bare_writes"] = f.CpuRatio();
    }
    g_results.push_back(f);
  }
}

void PrintSummary() {
  if (g_results.empty()) return;
  std::printf("\n%-20s %-10s %9s %10s %8s %8s %8s %9s %12s %11s %11s %9s %9s %9s %9s %9s\n", "window", "mode",
              "cells", "items", "wall_s", "user_s", "sys_s", "peak_MiB", "bytes_out", "read_calls", "write_calls",
              "calls/it", "bare_us", "cpu/bare", "large_s", "cpu/large");
  bool allMet = true;
  for (const Figures& f : g_results) {
    std::printf("%-20s %-10s %9ld %10ld %8.2f %8.2f %8.2f %9.1f %12llu %11llu %11llu %9.4f %9.3f %9.3f %9.3f %9.2f\n",
                f.window.c_str(), f.buffered ? "buffered" : "default", f.cells, f.items, f.wallSeconds, f.userSeconds,
                f.systemSeconds, f.peakMiB, f.bytesWritten, f.readCalls, f.writeCalls, f.CallsPerItem(),
                f.bareWriteSeconds * 1e6, f.buffered ? 0.0 : f.CpuRatio(), f.largeWriteSeconds, f.LargeWriteRatio());
    const bool largest = f.window == kLargestWindow.name;
    if (!f.buffered) {
      const bool calls = f.CallsPerItem() <= kGoalCallsPerItem;
      const bool cpu = f.CpuRatio() <= kGoalCpuPerItemInBareWrites;
      std::printf("  goals: calls/item <= %.1f %s; cpu/item <= %.2f bare writes %s\n", kGoalCallsPerItem,
                  calls ? "met" : "MISSED", kGoalCpuPerItemInBareWrites, cpu ? "met" : "MISSED");
      allMet = allMet && calls && cpu;
    } else if (largest) {
      const bool cpu = f.LargeWriteRatio() <= kGoalBufferedCpuInLargeWrites;
      const bool memory = f.peakMiB <= kGoalPeakMiB;
      std::printf("  goals: cpu <= %.0f x the 1 MiB writes %s; peak <= %.0f MiB %s\n", kGoalBufferedCpuInLargeWrites,
                  cpu ? "met" : "MISSED", kGoalPeakMiB, memory ? "met" : "MISSED");
      allMet = allMet && cpu && memory;
    }
  }
  std::printf("%s\n", allMet ? "all goals met" : "some goals missed");
}

bool MakeCd() {
  if (fs::exists(g_settings.cd + "/zumei.csv")) return true;
  const std::string command = "'" + g_settings.binaryDir + "/make_sample_cd' '" + g_settings.cd + "' --preset bench";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_settings.binaryDir = fs::canonical("/proc/self/exe").parent_path().string();
  g_settings.cd = g_settings.binaryDir + "/bench-cd";
  g_settings.work = g_settings.binaryDir + "/bench-work";
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cd" && i + 1 < argc) {
      g_settings.cd = fs::absolute(argv[++i]).string();
    } else if (a == "--work" && i + 1 < argc) {
      g_settings.work = fs::absolute(argv[++i]).string();
    } else if (a == "--bare-writes" && i + 1 < argc) {
      g_settings.bareWrites = std::atol(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!MakeCd()) {
    std::fprintf(stderr, "full_run_bench: cannot make the sample CD in %s\n", g_settings.cd.c_str());
    return 1;
  }
  fs::create_directories(g_settings.work);

  for (const Window& w : {kGuidanceWindow, kLargestWindow}) {
    for (const bool buffered : {false, true}) {
      const std::string name = std::string("FullRun/") + w.name + (buffered ? "/buffered" : "/default");
      benchmark::RegisterBenchmark(name.c_str(), BM_FullRun, w, buffered)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  fs::remove_all(g_settings.work);
  return 0;
}

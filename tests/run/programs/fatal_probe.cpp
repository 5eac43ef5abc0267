// Probe for the processor-exception report: sets a module and a line, then
// causes the exception named on the command line.
//
//   fatal_probe <segv|bus|fpe|ill|kill|overflow> <line> [nomodule]
//   fatal_probe buffered <line> <file>
//
// "buffered" holds a row for <file> in the output buffer when a segmentation
// fault comes; the first write to standard error (the report's box) is
// preceded by a note saying whether the file had its row by then.
//
// Before the fault it prints the address of the faulting routine on standard
// output ("fault at 0x..."), so a test can check the recorded address. The
// terminal restorer it installs writes "terminal restored" to standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/fatal_report.hpp"
#include "run/program_name.hpp"
#include "run/run_control.hpp"
#include "io/channel_table.hpp"
#include "io/output_buffering.hpp"
#include "io/print_items.hpp"
#include "platform/fatal_signal.hpp"
#include "platform/posix/posix_system_calls.hpp"

namespace {

const dovrelt::ModuleRecord kModule{11, "Dovrelt.cpp"};
std::string g_mode;
uint16_t g_line = 0;
bool g_withModule = true;

__attribute__((noinline)) void FaultSegv() { asm volatile("movl $0, 16" ::: "memory"); }
__attribute__((noinline)) void FaultFpe() {
  asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
}
__attribute__((noinline)) void FaultIll() { asm volatile("ud2"); }

// Runs out of stack: the fault then comes with no stack left to report on.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth > (1 << 30)) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// A mapped page whose file was cut away under it.
volatile char* g_busPage = nullptr;
__attribute__((noinline)) void FaultBus() { asm volatile("movb $1, (%0)" : : "r"(g_busPage) : "memory"); }

void PrepareBus() {
  char name[] = "/tmp/dovrelt-bus-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0 || ftruncate(fd, 4096) != 0) std::exit(3);
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED || ftruncate(fd, 0) != 0) std::exit(3);
  unlink(name);
  g_busPage = static_cast<volatile char*>(page);
}

void AnnounceFault(void (*routine)()) {
  std::printf("fault at %p\n", reinterpret_cast<void*>(routine));
  std::fflush(stdout);
}

// The box's first write notes the file's size at that moment.
std::string g_file;
bool g_noted = false;
ssize_t NotingWrite(int fd, const void* bytes, size_t count) {
  if (fd == STDERR_FILENO && !g_noted) {
    g_noted = true;
    struct stat status;
    const bool held = stat(g_file.c_str(), &status) == 0 && status.st_size > 0;
    static const char kHeld[] = "file written before the box\n";
    static const char kEmpty[] = "file empty at the box\n";
    if (held) (void)!write(fd, kHeld, sizeof kHeld - 1);
    else (void)!write(fd, kEmpty, sizeof kEmpty - 1);
  }
  return write(fd, bytes, count);
}

void Restore() {
  static const char kText[] = "terminal restored\n";
  (void)!write(STDERR_FILENO, kText, sizeof kText - 1);
}

void Main() {
  if (g_withModule) {
    dovrelt::SetModule(dovrelt::ModuleRole::Main, kModule);
    dovrelt::SetModule(dovrelt::ModuleRole::Current, kModule);
  }
  dovrelt::SetSourceLine(g_line);
  if (g_mode == "segv") {
    AnnounceFault(&FaultSegv);
    FaultSegv();
  } else if (g_mode == "bus") {
    PrepareBus();
    AnnounceFault(&FaultBus);
    FaultBus();
  } else if (g_mode == "fpe") {
    AnnounceFault(&FaultFpe);
    FaultFpe();
  } else if (g_mode == "ill") {
    AnnounceFault(&FaultIll);
    FaultIll();
  } else if (g_mode == "overflow") {
    std::exit(Recurse(0));
  } else if (g_mode == "buffered") {
    dovrelt::SetOutputBufferSize(1 << 10);
    dovrelt::OpenChannel(g_file, dovrelt::OpenMode::NewOutput, 0, 1, std::nullopt);
    dovrelt::SelectFileOutput(1);
    dovrelt::EmitStringItem("A", dovrelt::ItemSeparator::EndOfStatement);
    dovrelt::PosixSystemCalls().write = &NotingWrite;
    AnnounceFault(&FaultSegv);
    FaultSegv();
  } else if (g_mode == "kill") {
    kill(getpid(), SIGSEGV);
  }
  std::exit(4);  // not reached: the signal ends the process
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_mode = argv[1];
  g_line = static_cast<uint16_t>(std::atoi(argv[2]));
  g_withModule = !(argc > 3 && std::strcmp(argv[3], "nomodule") == 0);
  if (g_mode == "buffered" && argc > 3) g_file = argv[3];
  dovrelt::SetProgramName("fatal_probe");
  dovrelt::PrepareFatalReport();
  dovrelt::InstallFatalSignalHandlers(&dovrelt::ReportFatalException, &Restore);
  dovrelt::RunUntilTerminated(&Main);
  return 5;
}

// --version, --help and the usage line.
#include "app/command_line.hpp"

#include <cstring>

#include "build_info.hpp"

namespace dovrelt {
namespace {

constexpr char kUsage[] = "usage: dovrelt [--help | --version]\n";

// One entry of a list: the name in a column of its own, the text beside it
// (every line within 79 columns); a name too long for the column gets a
// line of its own. ASCII only: a console of any code page shows it.
constexpr int kNameColumn = 30;

void PrintEntry(std::FILE* out, const char* name, const char* text) {
  if (std::strlen(name) > kNameColumn) {
    std::fprintf(out, "  %s\n  %-*s %s\n", name, kNameColumn, "", text);
  } else {
    std::fprintf(out, "  %-*s %s\n", kNameColumn, name, text);
  }
}

void PrintHelp(std::FILE* out) {
  std::fputs(kUsage, out);
  std::fputs(
      "\n"
      "Reads the GSI 50 m mesh elevation CD, cuts out a latitude/longitude\n"
      "window, computes slope, aspect and Laplacian for every cell and writes a\n"
      "MapInfo interchange pair (<name>.MIF, <name>.mid). Everything is asked in\n"
      "the dialogue; with standard input or output not a terminal the dialogue\n"
      "is a plain stream, one answer a line:\n"
      "\n"
      "  printf 'r:\\n35.70\\n35.60\\n139.80\\n139.65\\nout\\n\\n' | dovrelt\n"
      "\n"
      "The output is on the Tokyo datum (EPSG:4301), which the .MIF does not\n"
      "name: see READING THE OUTPUT in dovrelt(1) for GDAL and QGIS.\n"
      "\n"
      "Environment:\n",
      out);
  PrintEntry(out, "DOVRELT_DRIVES", "drive letters: \"r:/media/cdrom;s:~/cd\"");
  PrintEntry(out, "DOVRELT_OUTPUT_BUFFER", "output buffer per file: up to 10 digits of");
  PrintEntry(out, "", "bytes, then K, k, M or m (leading zeros count");
  PrintEntry(out, "", "as digits); at most 1 GiB (1024M, no G);");
  PrintEntry(out, "", "0 or empty: unbuffered, the default");
  PrintEntry(out, "DOVRELT_ERROR_RECORD", "where the error record is written");
  PrintEntry(out, "DOVRELT_MACHINE_ENVIRONMENT", "machine-wide settings file");
  PrintEntry(out, "DOVRELT_USER_ENVIRONMENT", "per-user settings file");
  PrintEntry(out, "XDG_CONFIG_HOME", "per-user folder (default ~/.config)");
  PrintEntry(out, "TERM, TERMINFO, TERMINFO_DIRS", "the terminal, its terminfo entry (dumb:");
  PrintEntry(out, "", "the plain stream)");
  std::fputs("\nFiles:\n", out);
  PrintEntry(out, kMachineEnvironmentPath, "machine-wide settings (message library folder)");
  PrintEntry(out, "~/.config/dovrelt/drives", "drive table, one \"r: /folder\" a line");
  PrintEntry(out, "~/.config/dovrelt/environment", "per-user settings");
  PrintEntry(out, "~/.config/dovrelt/error-record", "the last error report's record");
  std::fputs("\nExit status:\n", out);
  PrintEntry(out, "0", "the run's end, its end after a refused window");
  PrintEntry(out, "", "size, the window closed, a break; --help");
  PrintEntry(out, "1", "an error report ended the run");
  PrintEntry(out, "2", "an unknown argument; DOVRELT_OUTPUT_BUFFER no");
  PrintEntry(out, "", "size");
  PrintEntry(out, "3", "the plain stream's input ended before the");
  PrintEntry(out, "", "dialogue did");
  PrintEntry(out, "4", "the console could not be opened");
  PrintEntry(out, "5", "a fault of the program, named on stderr");
  PrintEntry(out, "128 + signal number", "a crash, after its report; SIGABRT");
  std::fputs("\nSee dovrelt(1).\n", out);
}

}  // namespace

int HandleCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc <= 1) return kContinueToRun;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "dovrelt %s\n", kProgramVersion);
    return std::fflush(out) == 0 ? exit_status::kFinished : exit_status::kErrorReported;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp(out);
    return std::fflush(out) == 0 ? exit_status::kFinished : exit_status::kErrorReported;
  }
  std::fputs(kUsage, err);
  return kUsageExitCode;
}

}  // namespace dovrelt

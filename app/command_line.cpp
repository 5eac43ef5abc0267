// --version, --help and the usage line.
#include "app/command_line.hpp"

#include <cstring>

#include "build_info.hpp"

namespace dovrelt {
namespace {

constexpr char kUsage[] = "usage: dovrelt [--help | --version]\n";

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
      "Environment:\n"
      "  DOVRELT_DRIVES               drive letters, e.g. \"r:/media/cdrom;s:~/cd\"\n"
      "  DOVRELT_ERROR_RECORD         where the error record is written\n"
      "  DOVRELT_MACHINE_ENVIRONMENT  machine-wide settings file\n"
      "  DOVRELT_USER_ENVIRONMENT     per-user settings file\n"
      "  XDG_CONFIG_HOME              per-user folder (default ~/.config)\n"
      "\n"
      "Files:\n",
      out);
  std::fprintf(out, "  %-28s machine-wide settings (message library folder)\n", kMachineEnvironmentPath);
  std::fputs(
      "  ~/.config/dovrelt/drives     drive table, one \"r: /folder\" a line\n"
      "  ~/.config/dovrelt/environment  per-user settings\n"
      "  ~/.config/dovrelt/error-record the last error report's record\n"
      "\n"
      "See dovrelt(1).\n",
      out);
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

// --version, --help and the usage line.
#include "app/command_line.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "build_info.hpp"

namespace dovrelt {
namespace {

// Serves twice: HelpText begins with it, and a refused command line gets it alone. It carries its
// own line end because fputs adds none.
constexpr char kUsage[] = "usage: dovrelt [--help | --version]\n";

// One entry of a list: the name in a column of its own, the text beside it
// (every line within 79 columns); a name too long for the column gets a
// line of its own. ASCII only: a console of any code page shows it.
constexpr int kNameColumn = 30;

// The text starts after two blanks, the name column and one more blank, 33 characters in, which
// leaves it 46 within the 79. An empty name is padded to the full column, so its text continues
// the entry above.
void AddEntry(std::string& out, std::string_view name, const char* text) {
  out += "  ";
  out += name;
  if (name.size() > kNameColumn) {
    out += "\n  ";
    out.append(kNameColumn, ' ');
  } else {
    // The branch keeps this unsigned difference from wrapping. "~/.config/dovrelt/error-record" is
    // exactly 30 characters, so it gets no padding and only the blank added below parts it from
    // its text.
    out.append(kNameColumn - name.size(), ' ');
  }
  out += ' ';
  out += text;
  out += '\n';
}

std::string HelpText() {
  std::string out = kUsage;
  out +=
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
      "Environment:\n";
  AddEntry(out, "DOVRELT_DRIVES", "drive letters: \"r:/media/cdrom;s:~/cd\"");
  AddEntry(out, "DOVRELT_OUTPUT_BUFFER", "output buffer per file: up to 10 digits of");
  AddEntry(out, "", "bytes, then K, k, M or m (leading zeros count");
  AddEntry(out, "", "as digits); at most 1 GiB (1024M, no G);");
  AddEntry(out, "", "0 or empty: unbuffered, the default");
  AddEntry(out, "DOVRELT_ERROR_RECORD", "where the error record is written");
  AddEntry(out, "DOVRELT_MACHINE_ENVIRONMENT", "machine-wide settings file");
  AddEntry(out, "DOVRELT_USER_ENVIRONMENT", "per-user settings file");
  AddEntry(out, "XDG_CONFIG_HOME", "per-user folder (default ~/.config)");
  AddEntry(out, "TERM, TERMINFO, TERMINFO_DIRS", "the terminal, its terminfo entry (dumb:");
  AddEntry(out, "", "the plain stream)");
  out += "\nFiles:\n";
  // The one name here that is not a literal. The literal names all fit the column, so only this
  // path can need a line of its own.
  AddEntry(out, kMachineEnvironmentPath, "machine-wide settings (message library folder)");
  AddEntry(out, "~/.config/dovrelt/drives", "drive table, one \"r: /folder\" a line");
  AddEntry(out, "~/.config/dovrelt/environment", "per-user settings");
  AddEntry(out, "~/.config/dovrelt/error-record", "the last error report's record");
  out += "\nExit status:\n";
  // These codes are typed by hand, not taken from the exit_status constants, so a changed constant
  // needs its entry changed too.
  AddEntry(out, "0", "the run's end, its end after a refused window");
  AddEntry(out, "", "size, the window closed, a break; --help");
  AddEntry(out, "1", "an error report ended the run");
  AddEntry(out, "2", "an unknown argument; DOVRELT_OUTPUT_BUFFER no");
  AddEntry(out, "", "size");
  AddEntry(out, "3", "the plain stream's input ended before the");
  AddEntry(out, "", "dialogue did");
  AddEntry(out, "4", "the console could not be opened");
  AddEntry(out, "5", "a fault of the program, named on stderr");
  AddEntry(out, "128 + signal number", "a crash, after its report; SIGABRT");
  out += "\nSee dovrelt(1).\n";
  return out;
}

}  // namespace

// Only builds the answer and writes nothing, so the caller chooses the streams. An option counts
// only as the sole argument and in its exact spelling: "--help --version" makes argc 3 and is
// refused.
CommandLineAnswer AnswerCommandLine(int argc, const char* const* argv) {
  CommandLineAnswer answer;
  if (argc <= 1) return answer;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    answer.status = exit_status::kFinished;
    answer.out = std::string("dovrelt ") + kProgramVersion + "\n";
  } else if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    answer.status = exit_status::kFinished;
    answer.out = HelpText();
  } else {
    answer.status = kUsageExitCode;
    answer.err = kUsage;
  }
  return answer;
}

// With no arguments it returns before touching either stream. Otherwise one of the two texts is
// empty, so both can be written without asking which applies.
int HandleCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  CommandLineAnswer answer = AnswerCommandLine(argc, argv);
  if (answer.status == kContinueToRun) return answer.status;
  std::fputs(answer.err.c_str(), err);
  std::fputs(answer.out.c_str(), out);
  // Buffered text may fail only when it is flushed, so the status waits for this. A refusal keeps
  // its own code even if the flush fails.
  if (std::fflush(out) != 0 && answer.status == exit_status::kFinished) return exit_status::kErrorReported;
  return answer.status;
}

}  // namespace dovrelt

// The command line: --version and --help on standard output with status 0,
// anything else a usage line on standard error with status 2, and no
// arguments the run.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "build_info.hpp"
#include "run/exit_status.hpp"
#include "support/probe_process.hpp"

namespace dovrelt {
namespace {

using testing_support::BuiltFile;
using testing_support::RunProbe;

struct Printed {
  int status;
  std::string out;
  std::string err;
};

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

Printed Handle(std::vector<const char*> args) {
  args.insert(args.begin(), "dovrelt");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = HandleCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  return {status, Contents(out), Contents(err)};
}

TEST(CommandLine, VersionAndHelpGoToStandardOutput) {
  Printed version = Handle({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("dovrelt ") + kProgramVersion + "\n", version.out);
  EXPECT_EQ("", version.err);

  Printed help = Handle({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("usage: dovrelt [--help | --version]\n"));
  EXPECT_NE(std::string::npos, help.out.find(kMachineEnvironmentPath));
  EXPECT_NE(std::string::npos, help.out.find("DOVRELT_DRIVES"));
  EXPECT_EQ("", help.err);
}

// Every setting the program reads and every exit status are listed, in
// one column beside their names, within 79 columns.
TEST(CommandLine, HelpListsEverySettingAndExitStatusInOneColumn) {
  const std::string help = Handle({"--help"}).out;
  for (const char* name : {"DOVRELT_DRIVES", "DOVRELT_OUTPUT_BUFFER", "DOVRELT_ERROR_RECORD",
                           "DOVRELT_MACHINE_ENVIRONMENT", "DOVRELT_USER_ENVIRONMENT", "XDG_CONFIG_HOME", "TERM"})
    EXPECT_NE(std::string::npos, help.find("\n  " + std::string(name))) << name;
  for (const char* limit : {"1024M", "no G", "K, k, M or m", "10 digits", "0 or empty"})
    EXPECT_NE(std::string::npos, help.find(limit)) << limit;
  for (const int status : {exit_status::kFinished, exit_status::kErrorReported, exit_status::kRefused,
                           exit_status::kInputEnded, exit_status::kNoConsole, exit_status::kProgramFault})
    EXPECT_NE(std::string::npos, help.find("\n  " + std::to_string(status) + "   ")) << status;
  const size_t lists = help.find("Environment:\n");
  ASSERT_NE(std::string::npos, lists);
  size_t entries = 0;
  for (size_t at = lists, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = help.substr(at, end - at);
    EXPECT_LE(line.size(), 79u) << line;
    if (!line.starts_with("  ")) continue;
    ++entries;
    if (line.size() <= 32 || line[32] != ' ') {
      // A name alone on its line, too long for the column: no text beside it.
      EXPECT_EQ(std::string::npos, line.find(' ', 2)) << line;
    } else {
      EXPECT_EQ(33u, line.find_first_not_of(' ', 32)) << line;
    }
  }
  EXPECT_GT(entries, 20u);
}

TEST(CommandLine, AnythingElseIsAUsageError) {
  for (std::vector<const char*> args : std::vector<std::vector<const char*>>{
           {"-v"}, {"--Version"}, {"out"}, {"--help", "--version"}, {"--version", "x"}, {""}}) {
    Printed p = Handle(args);
    EXPECT_EQ(kUsageExitCode, p.status) << args[0];
    EXPECT_EQ("", p.out) << args[0];
    EXPECT_EQ("usage: dovrelt [--help | --version]\n", p.err) << args[0];
  }
  EXPECT_EQ(kContinueToRun, Handle({}).status);
}

// The program answers before its console exists: nothing of the dialogue
// reaches standard output, and standard input is not read.
TEST(CommandLine, TheProgramAnswersBeforeTheConsoleOpens) {
  auto version = RunProbe({BuiltFile("dovrelt"), "--version"}, {}, "r:\n");
  EXPECT_EQ(0, version.ExitStatus());
  EXPECT_EQ(std::string("dovrelt ") + kProgramVersion + "\n", version.out);
  auto wrong = RunProbe({BuiltFile("dovrelt"), "--bogus"}, {}, "r:\n");
  EXPECT_EQ(2, wrong.ExitStatus());
  EXPECT_EQ("", wrong.out);
  EXPECT_EQ("usage: dovrelt [--help | --version]\n", wrong.err);
}

}  // namespace
}  // namespace dovrelt

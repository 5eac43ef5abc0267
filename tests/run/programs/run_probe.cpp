// Probe for the ways a run ends, through the real start-up, console and
// channels. The main routine is shaped like the program's own: two
// `SetModule` calls, a hook before the first line, `SetSourceLine` at every
// line and the hook after every statement. Line 10 opens the file named on
// the command line as channel 1 and writes "A"; then the scenario:
//
//   run_probe input <file>   line 20 asks "? " for a line, line 30 writes it
//                            to the file, line 40 ends with EndRun(0)
//   run_probe ask <file>     as input, but line 25 asks with the program's
//                            own input statement
//   run_probe loop <file>    line 45 shows "computing", lines 50-52 loop for ever
//   run_probe error <file>   line 284 deletes a file that does not exist
//   run_probe end <file> <n> line 60 ends with EndRun(n), no key wait
//   run_probe endfull <file> line 61 writes "B" to "/dev/full" (a full disk),
//                            opened at line 60, line 62 ends with EndRun(0)
//   run_probe returnfull <file> as endfull, but the main routine returns after line 61
//   run_probe return <file>  the main routine simply returns
//   run_probe crash <file>   line 70 writes to address 16 (a processor exception)
//   run_probe abort <file>   line 75 calls abort() (a failed check of a library)
//   run_probe oserror <file> line 90 opens <file>.d/x, in a folder that does not exist
//   run_probe box <file>     no run: shows a stop box the way a failed start-up does
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/message_box.hpp"
#include "run/program_name.hpp"
#include "run/run_control.hpp"
#include "run/start_up.hpp"
#include "io/channel_table.hpp"
#include "io/console_port.hpp"
#include "io/input_statements.hpp"
#include "io/output_target.hpp"
#include "values/string_value.hpp"

namespace {

using namespace dovrelt;

const ModuleRecord kModule{11, "Dovrelt.cpp"};
std::string g_scenario;
std::string g_file;
uint16_t g_endCode = 0;

void WriteToFile(std::string_view text) {
  SelectFileOutput(1, 0x9001, 0x9002).LayOutAndWrite(text.data(), text.size(), ItemSeparator::EndOfStatement, 0x9003,
                                                      0x9004);
}

void WriteToConsole(std::string_view text, ItemSeparator separator) {
  SelectConsoleOutput(0x9101, 0x9102).LayOutAndWrite(text.data(), text.size(), separator, 0x9103, 0x9104);
}

void ProbeMain() {
  SetModule(ModuleRole::Main, kModule);
  SetModule(ModuleRole::Current, kModule);
  StatementHook();

  SetSourceLine(10);
  OpenChannel(g_file, OpenMode::NewOutput, 0, 1, std::nullopt);
  StatementHook();
  WriteToFile("A");
  StatementHook();

  if (g_scenario == "ask") {
    SetSourceLine(25);
    StringVariable reply;
    SelectConsoleInput(InputStatement::LineInput, 2, "? ");
    ReadLineInto(reply);
    StatementHook();
    SetSourceLine(30);
    WriteToFile(reply.bytes());
    StatementHook();
    SetSourceLine(40);
    EndRun(0);
  } else if (g_scenario == "input") {
    SetSourceLine(20);
    WriteToConsole("? ", ItemSeparator::Adjacent);
    char line[256];
    size_t length = 0;
    if (CurrentConsolePort()->ReadLine(line, 255, &length) != LineRead::Taken) CurrentConsolePort()->EndRunWindowGone();
    StatementHook();
    SetSourceLine(30);
    WriteToFile(std::string_view(line, length));
    StatementHook();
    SetSourceLine(40);
    EndRun(0);
  } else if (g_scenario == "loop") {
    SetSourceLine(45);
    WriteToConsole("computing", ItemSeparator::EndOfStatement);
    StatementHook();
    volatile uint64_t count = 0;
    for (;;) {
      SetSourceLine(50);
      count = count + 1;
      StatementHook();
      SetSourceLine(51);
      StatementHook();
      SetSourceLine(52);
      StatementHook();
    }
  } else if (g_scenario == "error") {
    SetSourceLine(284);
    DeleteNamedFile(g_file + ".missing");
    StatementHook();
  } else if (g_scenario == "crash") {
    SetSourceLine(70);
    asm volatile("movl $0, 16" ::: "memory");
  } else if (g_scenario == "abort") {
    SetSourceLine(75);
    std::abort();
  } else if (g_scenario == "oserror") {
    SetSourceLine(90);
    OpenChannel(g_file + ".d/x", OpenMode::NewOutput, 0, 2, std::nullopt);
    StatementHook();
  } else if (g_scenario == "end") {
    SetSourceLine(60);
    EndRun(g_endCode);
  } else if (g_scenario == "endfull" || g_scenario == "returnfull") {
    SetSourceLine(60);
    OpenChannel("/dev/full", OpenMode::AppendOutput, 0, 2, std::nullopt);
    StatementHook();
    SetSourceLine(61);
    SelectFileOutput(2, 0x9001, 0x9002).LayOutAndWrite("B", 1, ItemSeparator::EndOfStatement, 0x9003, 0x9004);
    StatementHook();
    if (g_scenario == "endfull") {
      SetSourceLine(62);
      EndRun(0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_scenario = argv[1];
  g_file = argv[2];
  if (argc > 3) g_endCode = static_cast<uint16_t>(std::atoi(argv[3]));
  if (g_scenario == "box") {
    SetProgramName(ProgramNameFromPath(argv[0]));
    // メモリが足りません
    ShowMessageBox(MessageCaption(), "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
                   MessageBoxIcon::Stop);
    return 0;
  }
  return RunProgram(argv[0], &ProbeMain);
}

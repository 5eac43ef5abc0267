// Dovrelt: the process entry. --version and --help are answered first;
// otherwise start-up opens the console and runs the conversion, and the exit
// status is the run's end code.
#include "app/command_line.hpp"
#include "app/conversion_run.hpp"
#include "platform/caller_output.hpp"
#include "run/start_up.hpp"

int main(int argc, char** argv) {
  dovrelt::CommandLineAnswer answer = dovrelt::AnswerCommandLine(argc, argv);
  if (answer.status != dovrelt::kContinueToRun) {
    dovrelt::TellCaller(answer.err, dovrelt::CallerStream::Error);
    bool told = dovrelt::TellCaller(answer.out, dovrelt::CallerStream::Output);
    return answer.status == 0 && !told ? 1 : answer.status;
  }
  return dovrelt::RunProgram(argv[0], &dovrelt::ConversionRun);
}

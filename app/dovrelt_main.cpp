// Dovrelt: the process entry. --version and --help are answered first;
// otherwise start-up opens the console and runs the conversion, and the exit
// status is the run's end code.
#include <cstdio>

#include "app/command_line.hpp"
#include "app/conversion_run.hpp"
#include "run/start_up.hpp"

int main(int argc, char** argv) {
  int status = dovrelt::HandleCommandLine(argc, argv, stdout, stderr);
  if (status != dovrelt::kContinueToRun) return status;
  return dovrelt::RunProgram(argv[0], &dovrelt::ConversionRun);
}

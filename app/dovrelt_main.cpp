// Dovrelt: the process entry. Start-up opens the console and runs the
// conversion; the exit status is the run's end code.
#include "app/conversion_run.hpp"
#include "run/start_up.hpp"

int main(int, char** argv) { return dovrelt::RunProgram(argv[0], &dovrelt::ConversionRun); }

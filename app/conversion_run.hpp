// The conversion run: the program's main routine, one flat sequence of
// statements from the dialogue through the four passes to the closing
// prompt. Start-up calls it once the console exists; it never returns, every
// way out ends the run (`EndRun`, an error report, a break, the window
// closing).
#pragma once

namespace dovrelt {

void ConversionRun();

}  // namespace dovrelt

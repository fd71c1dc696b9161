#pragma once

#include "cli/command_line.h"

namespace vx {

// `vextrion --analyze`: reads the recording or listens to the device, prints the report (its
// last line the options to paste), draws the picture for --plot. 0 done, 1 no pulses or an
// input or file that cannot be used.
int RunAnalyze(const CommandLine& commandLine);

}  // namespace vx

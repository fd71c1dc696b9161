#pragma once

#include "cli/command_line.h"

namespace vx {

// A gamma spectrum without a window: a sound card at its own rate (or a recording at its own),
// one channel, through the pulse processing into the spectrum, until --seconds of sound, the
// recording's end or SIGINT/SIGTERM; then the file --spectrum-out names (its extension picks
// the format) and a report on stdout. The meter, its log and its files are not touched.
int RunSpectrum(const CommandLine& commandLine);

}  // namespace vx

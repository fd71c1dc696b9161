#pragma once

#include "cli/command_line.h"

namespace vx {

// `vextrion --plot DATA.csv [--plot-out FILE.png]`: draws the data file as the History window
// does, offscreen (no display needed), and says what could not be read. Exit code 0 when a
// picture was written, 1 when nothing could be drawn or written.
int RunPlotCommand(const CommandLine& cl, int argc, char** argv);

// DATA.csv gives DATA.png beside it.
std::string DefaultPlotPath(const std::string& dataPath);

inline constexpr int kPlotWidth = 1200;
inline constexpr int kPlotHeight = 600;

}  // namespace vx

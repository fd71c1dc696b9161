#pragma once

#include <string>

#include "analysis/signal_analysis.h"
#include "display/canvas.h"

namespace vx {

// The height histogram (left) and the overlaid clicks with the threshold and the dead time
// (right), drawn with the program's own canvas.
Canvas DrawAnalysis(const SignalAnalysis& analysis);

}  // namespace vx

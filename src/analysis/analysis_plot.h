#pragma once

#include <string>

#include "analysis/signal_analysis.h"
#include "display/canvas.h"

namespace vx {

// The height histogram (top left), the overlaid clicks with the threshold and the dead time (top
// right), the counting plateau (bottom left) and the intervals against a tube's (bottom right),
// drawn with the program's own canvas.
Canvas DrawAnalysis(const SignalAnalysis& analysis);

}  // namespace vx

#pragma once

#include "analysis/signal_analysis.h"
#include "display/canvas.h"

namespace vx {

// The counting plateau: the dead-time corrected count against the threshold (log scale), the
// plateau shaded, the proposal's threshold marked.
void DrawPlateau(Canvas& c, const SignalAnalysis& a, Rect area);

// The intervals between the proposal's counts, with what a tube's random clicks would give at
// the same rate (the line), the dead time and the 10 ms the interval test looks at marked.
void DrawIntervals(Canvas& c, const SignalAnalysis& a, Rect area);

}  // namespace vx

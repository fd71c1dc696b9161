#pragma once

#include <cstdint>

namespace vx {

// The zoom the scope and the mouse formulas work with: a zoom that would give no positive
// integer scale (0, negative, NaN, above 1365; only a hand-edited file has one) draws as 1 or
// as the largest zoom.
double EffectiveZoom(double zoom);

// Signal units per pixel of the plotted level: trunc(1365 / zoom), at least 1.
int32_t ScopeScale(double zoom);

// Height of the threshold line above the zero line; the level is the sum of both channels.
int32_t ThresholdPx(int32_t triggerThreshold, int32_t scopeScale);

}  // namespace vx

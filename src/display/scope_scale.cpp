/*
 * Derives the scope's vertical scale from the zoom, with limits that keep the divisors positive.
 */
#include "display/scope_scale.h"

#include <algorithm>
#include <cmath>

#include "engine/pulse_detector.h"

namespace vx {

namespace {
constexpr double kFullScaleUnits = 1365.0;
}

double EffectiveZoom(double zoom) {
    if (!(zoom > 0.0)) return 1.0;
    return std::min(zoom, kFullScaleUnits);
}

int32_t ScopeScale(double zoom) {
    return std::max(1, TruncToInt(kFullScaleUnits / EffectiveZoom(zoom)));
}

int32_t ThresholdPx(int32_t triggerThreshold, int32_t scopeScale) {
    // The product is 64 bits wide because doubling a large threshold could overflow 32.
    const int64_t px = 2 * static_cast<int64_t>(triggerThreshold) / std::max(1, scopeScale);
    return static_cast<int32_t>(std::clamp<int64_t>(px, -100000, 100000));
}

}  // namespace vx

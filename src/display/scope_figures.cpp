/*
 * Converts delays and dead times from milliseconds to scope columns and picks the stretch of
 * history a snapshot shows. The figures must be updated before DeadTimeBandPx reads them.
 */
#include "display/scope_figures.h"

#include "display/layout.h"
#include "engine/capture_format.h"
#include "engine/pulse_detector.h"

namespace vx {

double ScopePixelsPerMs(PulseShape shape, int32_t blockBytes) {
    if (shape == PulseShape::Tone) return kScopeWidth * 0.01;
    // The constant is 1 / (176 * 400), so the scope's width cancels out: a block of 17640 bytes
    // gives 44.1 pixels per ms.
    return blockBytes * kScopeWidth * 1.4204545454545455e-05;
}

void UpdateScopeFigures(const CounterSettings& s, int32_t blockBytes, ScopeFigures& f) {
    f.pixelsPerMs = ScopePixelsPerMs(s.pulseShape, blockBytes);
    f.triggerDelayPx = TruncToInt(s.triggerDelayMs * f.pixelsPerMs);
    if (s.pulseShape == PulseShape::Tone)
        f.toneDeadTimePx = TruncToInt(s.toneDeadTimeMs * f.pixelsPerMs);
    else
        f.pulseDeadTimePx = TruncToInt(s.pulseDeadTimeMs * f.pixelsPerMs);
}

int32_t DeadTimeBandPx(const CounterSettings& s, const ScopeFigures& f) {
    return s.pulseShape == PulseShape::Tone ? f.toneDeadTimePx : f.pulseDeadTimePx;
}

ScopeShot PlanScopeShot(const CounterSettings& s, int32_t at, int32_t blockBytes) {
    ScopeShot shot;
    // Truncating to whole frames before multiplying keeps start on a frame boundary whenever at is
    // on one.
    shot.start = at - kBlockAlign * TruncToInt(s.triggerDelayMs / kMsPerSample);
    shot.spanBytes = s.pulseShape == PulseShape::Tone ? blockBytes : kScopeWidth * kBlockAlign;
    shot.fits = shot.start >= 0 && shot.start + shot.spanBytes <= kHistoryBytes;
    return shot;
}

}  // namespace vx

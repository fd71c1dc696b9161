/*
 * Turns mouse and zoom-button events into changes of the meter's settings. A drag is tested
 * against three separate regions, and the pointer's row or column is converted back to signal
 * units or milliseconds with the inverse of the drawing scale, so a dragged line follows the
 * pointer. The region tests are strict, so the borders and the zero line itself select nothing.
 */
#include "display/scope_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/layout.h"
#include "display/scope_scale.h"
#include "engine/pulse_detector.h"
#include "settings/sync_controls.h"

namespace vx {

namespace {

// Signal units per pixel row at zoom 1, the inverse of the drawing's summed-channel scale.
constexpr double kUnitsPerRow = 682.5;

bool InThresholdRegion(int x, int y) {
    return x > kScopeX && x < kMarkerColumnX && y > kScopeY && y < kScopeZeroY;
}

bool InMarkerColumn(int x, int y) {
    return x > kMarkerColumnX && x < kScopeMarkerRect.right && y > kScopeMarkerRect.top &&
           y < kScopeMarkerRect.bottom;
}

bool InDeadTimeRegion(int x, int y) {
    return x > kScopeX && x < kMarkerColumnX && y > kScopeZeroY && y < kScopeBackgroundRect.bottom;
}

// Client coordinates as the window system packs them: unsigned 16-bit, so a pointer dragged
// left of or above the window lands far right or below, in no region.
int Packed(int v) {
    return static_cast<uint16_t>(v);
}

double DeadTimeMs(int x, int32_t delayPx, double pixelsPerMs) {
    const double px = static_cast<double>(x - kScopeX - delayPx);
    // Before the first block the scale is 0: right of the trigger column counts as long.
    if (pixelsPerMs == 0.0) return px > 0.0 ? HUGE_VAL : -HUGE_VAL;
    return px / pixelsPerMs;
}

}  // namespace

void OnScopeMouseMove(Meter& meter, ScopeFigures& figures, const ScopePointer& pointer) {
    if (!pointer.leftButton) return;
    CounterSettings& s = meter.settings;
    const int x = Packed(pointer.x);
    const int y = Packed(pointer.y);
    const double zoom = EffectiveZoom(s.amplitudeZoom);

    if (InThresholdRegion(x, y)) {
        // At zoom 1, 20 rows above the zero line give 13650, which ThresholdPx turns back into 20
        // pixels.
        s.triggerThreshold = TruncToInt((kScopeZeroY - y) / zoom * kUnitsPerRow);
    } else if (InMarkerColumn(x, y)) {
        // With inverted polarity, positive offsets lie below the zero line. The largest distance,
        // 51 rows, gives 34807 at zoom 1, so the clamp is what makes the value fit the 16-bit
        // cast.
        const int d = s.polarityInverted == 0 ? kScopeZeroY - y : y - kScopeZeroY;
        const int32_t v = std::clamp(TruncToInt(d / zoom * kUnitsPerRow), -32766, 32767);
        s.dcOffset = static_cast<int16_t>(v);
    } else if (InDeadTimeRegion(x, y)) {
        figures.pixelsPerMs = ScopePixelsPerMs(s.pulseShape, meter.block.byteCount);
        // For Tone with a delay of 17 pixels, x = 120 is 120 - 15 - 17 = 88 pixels, or 50 ms at
        // 1.76 pixels per ms. The limits below also absorb the infinities returned while the scale
        // is 0.
        double ms = DeadTimeMs(x, figures.triggerDelayPx, figures.pixelsPerMs);
        if (s.pulseShape == PulseShape::Tone) {
            if (ms > 80.0) ms = 80.0;
            if (ms < 10.0) ms = 10.0;
            s.toneDeadTimeMs = ms;
        } else {
            if (ms > 1.0) ms = 1.0;
            if (ms < 0.1) ms = 0.1;
            s.pulseDeadTimeMs = ms;
        }
    }
    SyncControlsFromSettings(meter);
}

void OnScopeRightButton(Meter& meter, const ScopePointer& pointer) {
    if (!InMarkerColumn(Packed(pointer.x), Packed(pointer.y))) return;
    // Any nonzero value counts as inverted, so the flip leaves exactly 0 or 1.
    meter.settings.polarityInverted = meter.settings.polarityInverted == 0 ? 1 : 0;
}

void OnZoomIn(Meter& meter) {
    // Truncation takes 0.5 to 0 and so to 1; 5 goes to 6, which becomes 10.
    double z = std::trunc(meter.settings.amplitudeZoom) + 1.0;
    if (z >= 6.0) {
        z = 10.0;
        if (meter.window) meter.window->SetEnabled(Control::ZoomInButton, false);
    } else if (meter.window) {
        meter.window->SetEnabled(Control::ZoomOutButton, true);
    }
    if (!(z >= 1.0)) z = 0.5;  // also a NaN zoom
    meter.settings.amplitudeZoom = z;
}

void OnZoomOut(Meter& meter) {
    double z = std::trunc(meter.settings.amplitudeZoom) - 1.0;
    if (!(z >= 1.0)) {
        z = 0.5;
        if (meter.window) meter.window->SetEnabled(Control::ZoomOutButton, false);
    } else if (meter.window) {
        meter.window->SetEnabled(Control::ZoomInButton, true);
    }
    // From 10 the step down gives 9, which falls back to 5, the next zoom on offer.
    if (z >= 5.0 && z < 10.0) z = 5.0;
    meter.settings.amplitudeZoom = z;
}

}  // namespace vx

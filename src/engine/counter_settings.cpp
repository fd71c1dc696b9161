/*
 * Copies the defaults in two separate groups, so that the graph's fields can be set later without
 * resetting the others.
 */
#include "engine/counter_settings.h"

namespace vx {

// deviceIndex and highPassHz are not assigned here and keep what the caller put there, as do the
// graph's fields below.
void ApplyStartupSettings(CounterSettings& s) {
    const CounterSettings& d = kDefaultSettings;
    s.triggerThreshold = d.triggerThreshold;
    s.conversionFactor = d.conversionFactor;
    s.pulseShape = d.pulseShape;
    s.amplitudeZoom = d.amplitudeZoom;
    s.toneDeadTimeMs = d.toneDeadTimeMs;
    s.pulseDeadTimeMs = d.pulseDeadTimeMs;
    s.triggerDelayMs = d.triggerDelayMs;
    s.fixedCountTarget = d.fixedCountTarget;
    s.polarityInverted = d.polarityInverted;
    s.openLogAfterStop = d.openLogAfterStop;
    s.dcOffset = d.dcOffset;
}

void ApplyStartupGraphSettings(CounterSettings& s) {
    const CounterSettings& d = kDefaultSettings;
    s.graphUnit = d.graphUnit;
    s.cpmFullScaleIndex = d.cpmFullScaleIndex;
    s.doseFullScaleIndex = d.doseFullScaleIndex;
    s.plotMinuteTrace = d.plotMinuteTrace;
    s.plotFixedCountTrace = d.plotFixedCountTrace;
}

}  // namespace vx

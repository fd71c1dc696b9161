#include "engine/counter_settings.h"

namespace vx {

void ApplyStartupSettings(CounterSettings& s) {
    s.triggerThreshold = 8000;
    s.conversionFactor = 150;
    s.pulseShape = PulseShape::Pulse;
    s.amplitudeZoom = 2.0;
    s.toneDeadTimeMs = 30.0;
    s.pulseDeadTimeMs = 0.5;
    s.triggerDelayMs = 5.0;
    s.fixedCountTarget = 100;
    s.polarityInverted = 0;
    s.openLogAfterStop = 1;
    s.dcOffset = 0;
}

void ApplyStartupGraphSettings(CounterSettings& s) {
    s.graphUnit = GraphUnit::DoseRate;
    s.cpmFullScaleIndex = 2;
    s.doseFullScaleIndex = 1;
    s.plotMinuteTrace = 1;
    s.plotFixedCountTrace = 1;
}

}  // namespace vx

#pragma once

#include "engine/meter.h"

namespace vx {

// Start: counters and sums at 0, the block start times and the clocks read. Returns the event
// with its numbers; the caller adds the names and publishes it.
MeasurementStarted BeginMeasurement(MeterCore& meter);

// ReStart, after its Break summary: the counts start over in the same measurement.
void RestartCounters(MeterCore& meter);

// Stop (and the closing of the program): `measuring` off, the Stop summary, then the Stopped
// event. Returns whether a measurement was running.
bool EndMeasurement(MeterCore& meter);

// Sound of a live device that never reached the program: added to the open minute (when a
// measurement runs) and published as a SoundGap.
void NoteSoundGap(MeterCore& meter, uint32_t gapMs, GapCause cause);

}  // namespace vx

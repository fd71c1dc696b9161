#pragma once

#include "engine/capture_format.h"
#include "engine/clock.h"
#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "engine/measurement_state.h"
#include "engine/sample_history.h"
#include "engine/scope_sink.h"

namespace vx {

// The records the counting engine owns for the life of the program, and the two services it
// calls: the clock and the scope. Everything else learns what happened from `events`.
struct MeterCore {
    CounterSettings settings;
    MeasurementState state;
    SampleHistory history;
    CaptureBlock block;

    Clock* clock = nullptr;
    ScopeSink* scope = nullptr;  // null: no scope snapshots
    MeasurementBus events;
};

// One captured block after the device buffer went back: count it, condition it, scan it.
void ProcessCapturedBlock(MeterCore& meter);

// The silent block after a recording's last block: it lets that block be scanned, and is no
// sound of the recording, so the minute does not count it.
void ProcessTrailingSilence(MeterCore& meter);

}  // namespace vx

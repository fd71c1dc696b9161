#pragma once

#include <gtest/gtest.h>

#include "engine/meter.h"
#include "support/recording_scope.h"
#include "support/recording_window.h"

namespace vx::test {

// A meter with startup settings, a recording window and scope, and a manual clock.
class MeterTest : public ::testing::Test {
protected:
    MeterTest() : clock(1'000'000, LocalTime{2012, 8, 15, 10, 0, 0}) {
        ApplyStartupSettings(meter.settings);
        meter.window = &window;
        meter.clock = &clock;
        meter.scope = &scope;
    }

    // Copies a block in and runs the capture handler's engine steps on it.
    void Feed(const CaptureBlock& block) {
        meter.block = block;
        ProcessCapturedBlock(meter);
    }

    Meter meter;
    RecordingWindow window;
    RecordingScope scope;
    ManualClock clock;
};

}  // namespace vx::test

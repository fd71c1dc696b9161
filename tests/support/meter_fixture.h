#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "present/meter.h"
#include "session/meter_station.h"
#include "support/recording_scope.h"
#include "support/recording_window.h"

namespace vx::test {

// A meter with startup settings, its panels, log and graph plotter (a station), a recording
// window and scope, and a manual clock. The log's notices go to the window at once.
class MeterTest : public ::testing::Test {
  protected:
    MeterTest()
        : clock(1'000'000, LocalTime{2012, 8, 15, 10, 0, 0}),
          station(meter, window, clock, [this](const LogNotice& n) { TellWindow(n); }) {
        ApplyStartupSettings(meter.settings);
        meter.scope = &scope;
    }

    // Copies a block in and runs the capture handler's engine steps on it.
    void Feed(const CaptureBlock& block) {
        meter.block = block;
        ProcessCapturedBlock(meter);
    }

    // Every notice is kept; unless `holdNotices`, the window is told at once.
    void TellWindow(const LogNotice& n) {
        notices.push_back(n);
        if (!holdNotices) WindowNotices(window)(n);
    }

    Meter meter;
    RecordingWindow window;
    RecordingScope scope;
    ManualClock clock;
    MeterStation station;
    std::vector<LogNotice> notices;
    bool holdNotices = false;
};

}  // namespace vx::test

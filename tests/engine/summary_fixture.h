#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/minute_measurement.h"
#include "engine/run_measurement.h"
#include "engine/summary.h"
#include "log/temp_folder.h"
#include "log/time_text.h"
#include "session/measurement_control.h"
#include "support/meter_fixture.h"

namespace vx::test {

struct Segment {
    Trace trace;
    int fromX, toX, fromHeight, toHeight;
    bool operator==(const Segment&) const = default;
};

class RecordingTrend : public TrendGraphSink {
  public:
    void DrawTraceSegment(Trace trace, int fromX, int toX, int fromHeight, int toHeight) override {
        segments.push_back({trace, fromX, toX, fromHeight, toHeight});
    }
    void DrawUnitChangeMarker() override { ++markers; }
    std::vector<Segment> Of(Trace trace) const {
        std::vector<Segment> out;
        for (const Segment& s : segments)
            if (s.trace == trace) out.push_back(s);
        return out;
    }
    std::vector<Segment> segments;
    int markers = 0;
};

inline constexpr const char* kHistoryHeader = "time       　 μSv/hr\r\n";
inline constexpr const char* kExampleDevice = "Line In (USB Audio)";

// A meter with the graph settings, a recording trend graph, a fresh program folder for its log,
// and the Start, ReStart and Stop buttons.
class MeasureTest : public MeterTest {
  protected:
    MeasureTest() {
        ApplyStartupGraphSettings(meter.settings);
        station.SetTrendGraph(&trend);
        meter.names.programFolder = folder.Slash();
        meter.names.deviceName = kExampleDevice;
        FormStartupNames(station, folder.Slash());
    }

    // Start as the Start button does it; `withLog` false leaves the meter without its log.
    void Start(bool withLog = true) {
        if (!withLog) meter.events.Detach(&station.log);
        // No gap on the graph: the tests set `graphMinute` themselves.
        station.controller.stopTime = meter.clock->NowMs();
        OnStartClicked(station);
        if (withLog) {
            ASSERT_TRUE(station.logWriter.IsOpen());
        }
    }
    void ReStart() { OnReStartClicked(station); }
    void Stop() { OnStopClicked(station); }
    TrendPositions& graph() { return station.plotter.positions(); }
    LogWriter& log() { return station.logWriter; }

    // The detector's work for one pulse, without a signal: the run, then the counts.
    void Pulse() {
        if (meter.state.measuring && pulsesFeedRuns) CountRunPulse(meter);
        ++meter.state.minuteCount;
        ++meter.state.totalCount;
    }

    // One block 100 ms later with `pulses` pulses, as the capture handler and detector do it.
    void Block(int pulses = 0) {
        clock.Advance(100);
        ++meter.state.blocksThisMinute;
        for (int i = 0; i < pulses; ++i) Pulse();
        if (meter.state.measuring) CloseMinute(meter);
    }

    // Closes a whole minute of `count` pulses (spread over its first blocks).
    void Minute(int count) {
        const int perBlock = count / 500 + 1;
        for (int b = 0; b < kBlocksPerMinute; ++b) {
            const int n = count >= perBlock ? perBlock : count;
            count -= n;
            Block(n);
        }
    }

    // A real captured block 100 ms later, holding `clicks` one-frame clicks (at most 100).
    void FeedClicks(int clicks) {
        CaptureBlock b;
        b.byteCount = kBlockBytes;
        for (int i = 0; i < clicks; ++i) {
            const auto at = static_cast<size_t>((10 * i + 5) * kBlockAlign);
            WriteSample(&b.bytes[at], 9000);
            WriteSample(&b.bytes[at + 2], 9000);
        }
        clock.Advance(100);
        Feed(b);
    }

    const std::string& Text(Control c) const { return window.text(c); }

    TempFolder folder;
    RecordingTrend trend;
    // Off: Pulse() counts minutes only, so a test can give the runs their own times.
    bool pulsesFeedRuns = true;
};

}  // namespace vx::test

/*
 * Runs one fixed click signal through the pulse detector twice, with the startup settings and with
 * one part of them changed, and compares what was counted. Each run builds its own meter, so only
 * the settings can differ between the two. A listener on the meter's events keeps the pulse frames
 * and totals of every scanned block. The case table says whether a change must alter both records
 * or neither.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/scope_view.h"
#include "engine/meter.h"
#include "engine/pulse_detector.h"
#include "support/signals.h"

namespace vx {
namespace {

using test::CutBlocks;
using test::SignalBuilder;

// Every block's pulse frames and the running total, as the detector published them.
struct Scans : MeasurementListener {
    void OnBlockScanned(const BlockScanned& e) override {
        frames.push_back(e.pulseFrames);
        totals.push_back(e.totalCount);
    }
    std::vector<std::vector<int32_t>> frames;
    std::vector<int64_t> totals;
};

// Clicks at every spacing from well apart to inside the dead time, over a few blocks, through
// the detector with the window's scope reading the settings as it draws.
Scans Scan(const CounterSettings& settings) {
    MeterCore meter;
    meter.settings = settings;
    ManualClock clock(1'000'000, LocalTime{2012, 8, 15, 10, 0, 0});
    meter.clock = &clock;
    ScopeView scope(meter.settings, nullptr);
    meter.scope = &scope;
    Scans scans;
    meter.events.AttachAddition(&scans);
    SignalBuilder s(1102 * 6);
    size_t at = 40;
    // Clicks start at frames 40, 940, 1340, 1460, 1490, 1499, 1503, 1505, 2205 and 2208. At 11,025
    // frames a second, 1 ms is about 11 frames, so that dead time falls between the gaps of 9 and
    // 30.
    for (size_t gap : {900, 400, 120, 30, 9, 4, 2, 700, 3, 60}) {
        s.Click(at, 2, 9000);
        at += gap;
    }
    for (const CaptureBlock& b : CutBlocks(s.Bytes())) {
        meter.block = b;
        ProcessCapturedBlock(meter);
        clock.Advance(100);
    }
    // The meter holds a pointer to this local, so it comes off the list before the function ends.
    meter.events.Detach(&scans);
    return scans;
}

struct PartCase {
    const char* name;
    std::function<void(CounterSettings&)> change;
    bool countsChange;
};

class SettingsParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(SettingsParts, OnlyTheDetectorsPartChangesWhatIsCounted) {
    CounterSettings startup;
    ApplyStartupSettings(startup);
    ApplyStartupGraphSettings(startup);
    CounterSettings changed = startup;
    GetParam().change(changed);
    // A change equal to the startup value would let the cases that expect no difference pass
    // without testing anything.
    ASSERT_NE(changed, startup);
    const Scans before = Scan(startup);
    const Scans after = Scan(changed);
    ASSERT_GT(before.totals.back(), 3);
    // Comparing booleans checks both directions: a view setting that alters a count fails, and so
    // does a detector setting that alters none.
    EXPECT_EQ(after.frames != before.frames, GetParam().countsChange);
    EXPECT_EQ(after.totals != before.totals, GetParam().countsChange);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsParts,
    ::testing::Values(
        PartCase{"zoom", [](CounterSettings& s) { s.amplitudeZoom = 10.0; }, false},
        PartCase{"trigger_delay", [](CounterSettings& s) { s.triggerDelayMs = 0.0; }, false},
        PartCase{"long_trigger_delay", [](CounterSettings& s) { s.triggerDelayMs = 90.0; }, false},
        PartCase{"graph",
                 [](CounterSettings& s) {
                     // Assigning through the base reference replaces only the ViewSettings part;
                     // its members not named here take their defaults.
                     static_cast<ViewSettings&>(s) = ViewSettings{.amplitudeZoom = 0.5};
                 },
                 false},
        PartCase{"run", [](CounterSettings& s) { s.conversionFactor = 7; }, false},
        PartCase{"dead_time", [](CounterSettings& s) { s.pulseDeadTimeMs = 1.0; }, true},
        PartCase{"threshold", [](CounterSettings& s) { s.triggerThreshold = 9500; }, true},
        PartCase{"polarity", [](CounterSettings& s) { s.polarityInverted = 1; }, true}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace vx

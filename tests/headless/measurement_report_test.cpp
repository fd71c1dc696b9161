// The stdout lines of a headless run, from the measurement's events.
#include "headless/measurement_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/pulse_detector.h"
#include "run_support.h"
#include "session/measurement_control.h"
#include "support/meter_fixture.h"

namespace vx::test {

namespace {

// A block with `clicks` clicks of three frames, 80 frames apart (the dead time is 5 frames).
CaptureBlock BlockWithClicks(int clicks) {
    // Click c covers frames 100 + 80c to 102 + 80c on both channels. Twelve clicks, the largest
    // number used here, reach frame 982, which must still lie inside the block.
    CaptureBlock block;
    block.byteCount = kBlockBytes;
    for (int c = 0; c < clicks; ++c)
        for (int f = 0; f < 3; ++f)
            for (int ch = 0; ch < 2; ++ch)
                WriteSample(block.bytes.data() + (100 + c * 80 + f) * kBlockAlign + ch * 2, 20000);
    return block;
}

// The text after the time of each line.
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
    // A line without a space is kept whole, because npos + 1 wraps to 0.
    std::vector<std::string> rest;
    for (const std::string& l : lines) rest.push_back(l.substr(l.find(' ') + 1));
    return rest;
}

// Attaches a MeasurementReport to the meter's events and lets it print into memory. Tests start a
// measurement, feed it blocks on the fixture's clock and compare the printed text.
class ReportTest : public MeterTest {
  protected:
    ReportTest() : out(open_memstream(&buffer, &size)), report(out) {
        meter.events.AttachAddition(&report);
    }
    // The report is detached before its stream closes, so no event can print to a closed file. The
    // buffer is freed last, because fclose still writes to it and leaves it to the caller.
    ~ReportTest() override {
        meter.events.Detach(&report);
        std::fclose(out);
        std::free(buffer);
    }

    // The target is the number of counts that ends one run; it is set before the start.
    void StartMeasuring(int32_t target) {
        meter.settings.fixedCountTarget = target;
        OnStartClicked(station);
    }

    // Feeds `blocks` blocks, block b holding `clicksIn(b)` clicks, looking after each.
    void FeedBlocks(int blocks, const std::function<int(int)>& clicksIn) {
        for (int b = 0; b < blocks; ++b) {
            // Each block moves the clock on by its own 0.1 s, so 600 blocks make a minute and the
            // printed times follow from the number of blocks fed.
            clock.Advance(100);
            Feed(BlockWithClicks(clicksIn(b)));
        }
    }

    std::string Output() {
        // With open_memstream, buffer and size are only up to date after a flush, and a later
        // write may move the buffer.
        std::fflush(out);
        return std::string(buffer, size);
    }

    // buffer and size must stay declared before `out`, and `out` before `report`: members are
    // initialised in this order, and each needs the ones before it.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out;
    MeasurementReport report;
};

// The dose is cpm / 150: 3 cpm gives 0.0200. The five-minute line follows the fifth minute with
// the mean (3 + 1 + 4 + 1 + 5) / 5 = 2.8 cpm, or 0.0187 uSv/h; the sixth minute starts a new block
// that is not finished here.
TEST_F(ReportTest, PrintsEveryMinuteAndEveryFiveMinuteBlock) {
    StartMeasuring(100);
    // Clicks away from the minute's edges, so the detector's one-block delay does not matter.
    const std::vector<int> perMinute{3, 1, 4, 1, 5, 9};
    FeedBlocks(6 * 600, [&](int b) { return b % 600 >= 10 && b % 600 < 10 + perMinute[b / 600]; });
    EXPECT_EQ(Lines(Output()), (std::vector<std::string>{
                                   "10:01:00 minute 1 3 cpm 0.0200 uSv/h",
                                   "10:02:00 minute 2 1 cpm 0.0067 uSv/h",
                                   "10:03:00 minute 3 4 cpm 0.0267 uSv/h",
                                   "10:04:00 minute 4 1 cpm 0.0067 uSv/h",
                                   "10:05:00 minute 5 5 cpm 0.0333 uSv/h",
                                   "10:05:00 5min 1 2.8 cpm 0.0187 uSv/h",
                                   "10:06:00 minute 6 9 cpm 0.0600 uSv/h",
                               }));
    EXPECT_EQ(report.minutesSeen(), 6);
}

TEST_F(ReportTest, PrintsABlockOfTenRunsWithItsMeanDuration) {
    StartMeasuring(10);
    // A click every 3 blocks from block 2: the first run ends after 3.1 s, the others after 3 s.
    FeedBlocks(310, [](int b) { return b % 3 == 2 ? 1 : 0; });
    // The mean duration is (3.1 + 9 × 3.0) / 10 = 3.010 s. Ten counts in that time are 199.3 cpm,
    // and divided by 150 that gives 1.3289. The 310 blocks last 31 s, so no minute line is mixed
    // in.
    EXPECT_EQ(Lines(Output()),
              (std::vector<std::string>{"10:00:30 10runs 1 3.010 s 199.3 cpm 1.3289 uSv/h"}));
}

TEST_F(ReportTest, MarksASpoiledBlockAndRecoversInTheNext) {
    StartMeasuring(10);
    // Twelve clicks in the first block reach the target within 200 ms: the block is spoiled.
    FeedBlocks(590, [](int b) { return b == 0 ? 12 : (b % 3 == 0 ? 1 : 0); });
    EXPECT_EQ(WithoutTimes(Lines(Output())),
              (std::vector<std::string>{"10runs 1 scale-over",
                                        "10runs 2 3.000 s 200.0 cpm 1.3333 uSv/h"}));
    // The spoiled block is counted as well, and it keeps its number, so the good one after it is
    // number 2.
    EXPECT_EQ(report.runBlocksSeen(), 2);
}

TEST_F(ReportTest, TotalsAreTheSummarysFigures) {
    StartMeasuring(10);
    FeedBlocks(1300, [](int b) { return b % 3 == 2 ? 1 : 0; });
    // The expected figures are taken from the state before the stop. 1300 blocks are 130 s with
    // two full minutes, hence the division by 2 for the mean minute and by 150 for the dose.
    const int64_t count = meter.state.totalCount;
    const int32_t runs = meter.state.runsTotal;
    const double minuteDose = static_cast<double>(meter.state.minuteCountSum) / (150.0 * 2);
    OnStopClicked(station);
    const std::vector<std::string> lines = LinesOfKind(Output(), "total");
    ASSERT_EQ(lines.size(), 1u);
    char dose[32];
    std::snprintf(dose, sizeof dose, "%.4f", minuteDose);
    // Only the start of the line is compared; the dose of the runs after it is left open.
    EXPECT_EQ(lines[0].rfind("10:02:10 total " + std::to_string(count) + " counts 130 s 2 min " +
                                 dose + " uSv/h " + std::to_string(runs) + " runs ",
                             0),
              0u)
        << lines[0];
    EXPECT_GT(runs, 0);
}

// Each line carries its own newline, and doses are rounded to four places: 0.81428 prints as
// 0.8143.
TEST(ReportLines, HaveTheirDocumentedForm) {
    MeasurementTotals t{912, 450, 7, 0.81428, 10, 1.0};
    EXPECT_EQ(MinuteLine("10:01:00", 1, 123, 0.82), "10:01:00 minute 1 123 cpm 0.8200 uSv/h\n");
    EXPECT_EQ(MinuteBlockLine("10:05:00", 1, 123.0, 0.82),
              "10:05:00 5min 1 123.0 cpm 0.8200 uSv/h\n");
    EXPECT_EQ(RunBlockLine("10:06:40", 1, 40.0, 150.0, 1.0),
              "10:06:40 10runs 1 40.000 s 150.0 cpm 1.0000 uSv/h\n");
    EXPECT_EQ(SpoiledRunBlockLine("10:06:40", 2), "10:06:40 10runs 2 scale-over\n");
    EXPECT_EQ(TotalsLine("10:07:30", t),
              "10:07:30 total 912 counts 450 s 7 min 0.8143 uSv/h 10 runs 1.0000 uSv/h\n");
}

}  // namespace

}  // namespace vx::test

// The coincidence file and events beside the log, from made two-tube sound through the meter
// and the per-channel pass: one row and one event per closed minute of the meter.
#include "outputs/coincidence_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/coincidence_counter.h"
#include "engine/summary_fixture.h"
#include "outputs/coincidence_figures.h"
#include "outputs/coincidence_json.h"
#include "outputs/json_events.h"
#include "outputs/net_interval.h"
#include "support/two_tubes.h"

namespace vx {
namespace {

// getline drops the separator and gives no empty piece after a last one, so a header and three
// rows, each ended by a newline, make 4 lines. The same call with ',' cuts a row into its fields.
std::vector<std::string> SplitLines(const std::string& text, char at = '\n') {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, at);) lines.push_back(line);
    return lines;
}

// The meter's events reach the JSON file and the counter; the counter passes each closed minute to
// the CSV writer, to the JSON writer and to the fixture. The fixture's own copy in `minutes` is
// what the tests hold both outputs against.
class CoincidenceFileTest : public test::MeasureTest, public CoincidenceListener {
  protected:
    // Members are built in the order they are declared: json borrows the file inside events, so
    // events must stand before it. The lambdas reach `notices`, which is built after the writers,
    // so they may run no earlier than the constructor's body.
    CoincidenceFileTest()
        : counter(meter, {}),
          file([this](const OutputNotice& n) { notices.push_back(n); },
               [this] { return station.log.created(); }),
          events([this](const OutputNotice& n) { notices.push_back(n); }),
          json(events.file()) {
        meter.settings.triggerThreshold = 5000;
        // The events file is attached ahead of the counter; the last test expects the meter's own
        // line before the coincidence line of the same minute.
        meter.events.AttachAddition(&events);
        meter.events.AttachAddition(&counter);
        counter.listeners.Attach(&file);
        counter.listeners.Attach(&json);
        counter.listeners.Attach(this);
        std::string reason;
        EXPECT_TRUE(events.Open(eventsPath, &reason)) << reason;
    }
    // The meter belongs to the base class and outlives these members, so they are taken off it
    // before they are destroyed.
    ~CoincidenceFileTest() override {
        meter.events.Detach(&events);
        meter.events.Detach(&counter);
    }
    void OnCoincidenceMinute(const CoincidenceMinute& e) override { minutes.push_back(e); }

    // Made sound of two tubes, a block each 100 ms, for `blocks` blocks.
    void Sound(int blocks) {
        // The clicks are planned for the whole length at once, then streamed block by block. 600
        // blocks move the clock by 60 s and carry 661200 frames, which is one minute of the meter.
        test::TwoTubePlan plan;
        plan.frames = static_cast<int64_t>(blocks) * 1102;
        plan.leftCpm = 600;
        plan.rightCpm = 450;
        plan.truePairs = 40;
        clicks = test::PlanClicks(plan);
        test::TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
        CaptureBlock b;
        for (int i = 0; i < blocks; ++i) {
            clock.Advance(100);
            stream.Next(b);
            Feed(b);
        }
    }
    std::string CsvPath() const {
        return meter.names.logFolder + "/" + meter.names.logBaseName + "-coincidence.csv";
    }

    CoincidenceCounter counter;
    CoincidenceFileWriter file;
    JsonEvents events;
    CoincidenceJson json;
    std::vector<OutputNotice> notices;
    std::vector<CoincidenceMinute> minutes;
    test::TwoTubeClicks clicks;
    std::string eventsPath = folder.File("events.jsonl");
};

TEST_F(CoincidenceFileTest, ARowPerMinuteOfTheMeterBesideItsLog) {
    Start(true);
    Sound(3 * 600 + 250);  // three minutes closed, a part of one open: not a row
    Stop();
    ASSERT_EQ(minutes.size(), 3u);
    EXPECT_EQ(CsvPath(), meter.names.logFolder + "/gc-LineIn(U-100000-coincidence.csv");

    const std::vector<std::string> lines = SplitLines(test::ReadWholeFile(CsvPath()));
    // The header and three rows; the loop below reads lines[i + 1] and relies on this.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "time,minute,left,right,coincidences,delayed,expected_accidentals,net,net_low,"
              "net_high");
    int64_t coincidences = 0;
    for (size_t i = 0; i < minutes.size(); ++i) {
        const ChannelCounts& c = minutes[i].counts;
        const std::vector<std::string> f = SplitLines(lines[i + 1], ',');
        ASSERT_EQ(f.size(), 10u) << lines[i + 1];
        EXPECT_EQ(f[1], std::to_string(i + 1));
        EXPECT_EQ(f[2], std::to_string(c.left));
        EXPECT_EQ(f[3], std::to_string(c.right));
        EXPECT_EQ(f[4], std::to_string(c.coincidences));
        EXPECT_EQ(f[5], std::to_string(c.delayed));
        // For 600 and 450 pulses in 661200 frames this is 3·270000/661200 = 1.2250. The file keeps
        // four decimals here, so half of the last one, 5e-5, is the most that rounding can add.
        EXPECT_NEAR(std::stod(f[6]),
                    3.0 * static_cast<double>(c.left * c.right) / static_cast<double>(c.frames),
                    5e-5);
        EXPECT_EQ(f[7], std::to_string(c.coincidences - c.delayed));
        const PoissonInterval net = NetInterval(c.coincidences, c.delayed);
        EXPECT_NEAR(std::stod(f[8]), net.low, 5e-5);
        EXPECT_NEAR(std::stod(f[9]), net.high, 5e-5);
        // About 600 and 450 pulses: the tubes are told apart.
        EXPECT_NEAR(static_cast<double>(c.left), 600, 100);
        EXPECT_NEAR(static_cast<double>(c.right), 450, 100);
        coincidences += c.coincidences;
    }
    EXPECT_EQ(SplitLines(lines[1], ',')[0], "2012-08-15T10:01:00+00:00");
    // 1800 of the 2050 blocks lie in closed minutes, about 35 of the 40 pairs if they are spread
    // evenly; 25 leaves room for chance.
    EXPECT_GE(coincidences, 25);  // of the 40 true pairs, those in the closed minutes
    EXPECT_TRUE(notices.empty());
}

TEST_F(CoincidenceFileTest, TheRowOfAMinuteItsFiguresFromMpmath) {
    CoincidenceMinute m;
    m.number = 3;
    // In order: left, right, coincidences, delayed, frames. 661500 frames are 60 s at 11025 a
    // second, and the net is 7 − 2 = 5.
    m.counts = {600, 500, 7, 2, 661'500};
    m.windowFrames = 1;
    m.time = LocalTime{2012, 8, 15, 10, 3, 0};
    // 3·600·500/661500 = 1.36054…; the net's interval from two Garwood intervals at √0.95.
    EXPECT_EQ(CoincidenceFileRow(m),
              "2012-08-15T10:03:00+00:00,3,600,500,7,2,1.3605,5,-5.6631,"
              "15.4352\n");
}

// 700 blocks close one minute, and the listener still hears of it: counting goes on without a log,
// and just the file is left out.
TEST_F(CoincidenceFileTest, NoFileWithoutTheLog) {
    Start(false);
    Sound(700);
    Stop();
    EXPECT_FALSE(std::filesystem::exists(CsvPath()));
    EXPECT_EQ(minutes.size(), 1u);
}

TEST_F(CoincidenceFileTest, EachMinuteEventFollowsTheMetersOwn) {
    Start(true);
    Sound(2 * 600 + 10);
    Stop();
    std::vector<std::string> kinds;
    size_t minute = 0;
    for (const std::string& line : SplitLines(test::ReadWholeFile(eventsPath))) {
        const nlohmann::json j = nlohmann::json::parse(line);
        // The fixed-count runs go on meanwhile; their lines are not this file's.
        if (j.at("event") != "run" && j.at("event") != "block10") kinds.push_back(j.at("event"));
        if (j.at("event") == "coincidence_start") {
            EXPECT_EQ(j.at("window_frames"), 1);
            // 0.050 · 11025 = 551.25, kept as whole frames.
            EXPECT_EQ(j.at("delay_frames"), 551);  // 50 ms
            EXPECT_EQ(j.at("left_threshold"), 5000);
        }
        if (j.at("event") != "coincidence") continue;
        ASSERT_LT(minute, minutes.size());
        const CoincidenceMinute& m = minutes[minute++];
        EXPECT_EQ(j.at("minute"), m.number);
        EXPECT_EQ(j.at("left"), m.counts.left);
        EXPECT_EQ(j.at("coincidences"), m.counts.coincidences);
        EXPECT_EQ(j.at("net"), m.counts.coincidences - m.counts.delayed);
        // The hourly rate comes from the totals since the start, not from this minute's counts, so
        // the second event covers both minutes.
        const CoincidenceRates r = PerHour(m.sinceStart, 1);
        EXPECT_NEAR(j.at("net_per_hour").get<double>(), r.net, 1e-4);
    }
    // Without this, a file that held no coincidence lines would pass the loop unchecked.
    EXPECT_EQ(minute, 2u);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"start", "coincidence_start", "minute", "coincidence",
                                        "minute", "coincidence", "summary", "stop"}));
}

}  // namespace
}  // namespace vx

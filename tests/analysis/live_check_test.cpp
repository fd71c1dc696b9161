// The live check through the real program: a made counter replayed with a dead time too short
// for its ringing is told as double counts within two minutes of sound (events file and
// stderr), and the same counter with the analysis's own settings raises nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "made_counter.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

struct LiveCheckCase {
    const char* name;
    std::vector<std::string> settings;
    bool warned;
};

class LiveCheck : public ::testing::TestWithParam<LiveCheckCase> {};

TEST_P(LiveCheck, TellsDoubleCountsWithinTwoMinutes) {
    TempFolder folder;
    MadeCounter c;
    c.sampleRate = 44100;
    c.kind = ClickKind::SpeakerBurst;
    c.cpm = 60;
    c.seconds = 180;
    c.height = 0.8;
    c.burstRingMs = 30;
    c.noiseShare = 0.002;
    c.minGapMs = 60;  // lone clicks: no close pair passes for ringing here
    const std::string wav = folder / "counter.wav";
    ASSERT_GT(WriteMadeCounter(wav, c), 100);
    std::vector<std::string> args{"--headless",   "--fast",
                                  "--input",      wav,
                                  "--data-dir",   folder.path(),
                                  "--start-time", "2024-01-15 10:00:00",
                                  "--events",     folder / "events.jsonl"};
    args.insert(args.end(), GetParam().settings.begin(), GetParam().settings.end());
    const ChildResult run = RunVextrion(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string counting;
    std::istringstream events(ReadBytes(folder / "events.jsonl"));
    int minutesBefore = 0;
    for (std::string line; std::getline(events, line);) {
        if (line.find("\"event\":\"minute\"") != std::string::npos && counting.empty())
            ++minutesBefore;
        if (line.find("\"event\":\"counting\"") != std::string::npos && counting.empty())
            counting = line;
    }
    if (!GetParam().warned) {
        EXPECT_TRUE(counting.empty()) << counting;
        EXPECT_EQ(run.err.find("counting looks wrong"), std::string::npos) << run.err;
        return;
    }
    ASSERT_FALSE(counting.empty()) << run.err;
    EXPECT_NE(counting.find("\"cause\":\"double counts\""), std::string::npos) << counting;
    EXPECT_NE(counting.find("\"state\":\"on\""), std::string::npos) << counting;
    EXPECT_LT(minutesBefore, 2) << counting;
    EXPECT_NE(run.err.find("counting looks wrong: double counts"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LiveCheck,
    ::testing::Values(
        LiveCheckCase{
            "too_short", {"--threshold", "3000", "--shape", "pulse", "--dead-time", "0.5"}, true},
        LiveCheckCase{
            "long_enough", {"--threshold", "3000", "--shape", "tone", "--dead-time", "80"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test

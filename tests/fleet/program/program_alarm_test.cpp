// Alarms of the `vextrion` program on made recordings: levels crossed up and down, a tube that
// stops clicking and starts again; the stderr lines and the MQTT alarm events, exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "../servers.h"
#include "../subscriber.h"
#include "fleet/alarm_file.h"
#include "headless/click_recording.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::vector<std::string> AlarmLines(const std::string& err) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(err))
        if (line.find("warning") != std::string::npos || line.find("alarm") != std::string::npos ||
            line.find("fault") != std::string::npos)
            out.push_back(line);
    return out;
}

TEST(ProgramAlarms, ARecordingUpAndDownAndQuietGivesExactlyTheseEvents) {
    TempFolder folder;
    MosquittoBroker broker(folder.path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    Subscriber events(broker.port(), "vextrion/a/events");
    ASSERT_TRUE(events.WaitSubscribed(kPatience));

    // Factor 150: minutes of 0.2, 0.53, 1.07, 0.67, 0.4 µSv/h, then silence; a last click in
    // the tenth minute.
    std::vector<int64_t> clicks = ClicksPerMinute({30, 80, 160, 100, 60});
    const int64_t lastClickBlock = 4 * 600 + 59 * 10;  // the 60th click of minute 5
    const int64_t wakeBlock = 9 * 600 + 300;
    clicks.push_back(MidBlockFrame(wakeBlock));
    const std::string recording = folder / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(recording, 10 * kFramesPerMinute, clicks));
    const ChildResult run =
        RunVextrion({"--headless", "--fast", "--input", recording, "--data-dir", folder.path(),
                     "--start-time", "2024-01-15 10:00:00", "--warn-usv-h", "0.5", "--alarm-usv-h",
                     "1", "--mqtt", broker.Url(), "--id", "a"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The broker passes the events on after the program has left: wait for the last one.
    ASSERT_TRUE(events.WaitFor(
        [](const std::vector<Received>& m) {
            return std::any_of(m.begin(), m.end(), [](const Received& r) {
                return r.payload.find("\"event\":\"stop\"") != std::string::npos;
            });
        },
        kPatience));

    // The silence counts from the block in which the last click was found to the one in which
    // the next was: the same difference as between the clicks' blocks.
    const double silence = static_cast<double>(wakeBlock - lastClickBlock) / 10.0;
    char cleared[96];
    std::snprintf(cleared, sizeof cleared, "vextrion: fault cleared: pulses again after %.0f s",
                  silence);
    const std::vector<std::string> expected = {
        "vextrion: warning: 0.5333 \u00B5Sv/h reached the level 0.5000 \u00B5Sv/h",
        "vextrion: alarm: 1.0667 \u00B5Sv/h reached the level 1.0000 \u00B5Sv/h",
        "vextrion: alarm cleared: 0.6667 \u00B5Sv/h is below 0.8 x 1.0000 \u00B5Sv/h",
        // 0.4 is not below 0.8 x 0.5: the warning stays one more minute.
        "vextrion: warning cleared: 0.0000 \u00B5Sv/h is below 0.8 x 0.5000 \u00B5Sv/h",
        "vextrion: fault: no pulse for 80 s - check the tube and its cable",
        cleared,
    };
    EXPECT_EQ(AlarmLines(run.err), expected) << run.err;

    struct Seen {
        std::string level, state;
        double value;
        bool operator==(const Seen&) const = default;
    };
    const std::vector<Seen> kEvents = {{"warning", "on", 0.5333}, {"alarm", "on", 1.0667},
                                       {"alarm", "off", 0.6667},  {"warning", "off", 0.0},
                                       {"fault", "on", 80.0},     {"fault", "off", silence}};
    std::vector<Seen> seen;
    std::vector<std::string> kinds;
    for (const std::string& p : events.PayloadsOn("vextrion/a/events")) {
        const json e = json::parse(p);
        kinds.push_back(e["event"]);
        if (e["event"] == "alarm") seen.push_back({e["level"], e["state"], e["value"]});
    }
    EXPECT_EQ(seen, kEvents);
    // Each level's change comes right after the minute that made it.
    const auto at = [&](size_t alarmIndex) {
        size_t n = 0;
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i] == "alarm" && n++ == alarmIndex) return i;
        return kinds.size();
    };
    ASSERT_LT(at(0), kinds.size());
    EXPECT_EQ(kinds[at(0) - 1], "minute");
}

// As the other settings on the command line, the levels are kept at the end of a run, beside the
// settings file, and the next run without them still watches them.
TEST(ProgramAlarms, CommandLineLevelsAreKeptForTheNextRun) {
    TempFolder folder;
    const std::string recording = folder / "rec.wav";
    // Factor 150: 80 counts are 0.53 µSv/h.
    ASSERT_TRUE(WriteClickRecording(recording, kFramesPerMinute, ClicksPerMinute({80})));
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "--headless", "--fast",      "--input",      recording,
            "--data-dir", folder.path(), "--start-time", "2024-01-15 10:00:00"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunVextrion(args);
    };
    const auto alarmFiles = [&] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            if (e.path().filename().string().ends_with("-alarms.ini")) found.push_back(e.path());
        return found;
    };
    const std::string warned = "vextrion: warning: 0.5333";

    ChildResult r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find(warned), std::string::npos) << r.err;
    EXPECT_TRUE(alarmFiles().empty()) << "no level, no file";

    r = run({"--warn-usv-h", "0.5", "--alarm-usv-h", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(warned), std::string::npos) << r.err;
    ASSERT_EQ(alarmFiles().size(), 1u);
    EXPECT_EQ(LoadAlarmLevels(alarmFiles()[0]), (AlarmLevels{0.5, 1.0}));

    r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(warned), std::string::npos) << "the stored level is watched: " << r.err;
    EXPECT_EQ(LoadAlarmLevels(alarmFiles()[0]), (AlarmLevels{0.5, 1.0}));
}

}  // namespace
}  // namespace vx::test

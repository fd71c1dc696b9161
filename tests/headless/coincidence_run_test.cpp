// Two tubes on a made stereo recording, replayed with and without --coincidence: the meter's
// log, data file and report stay byte for byte; the coincidence file and lines come beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "run_support.h"
#include "support/two_tubes.h"
#include "temp_folder.h"
#include "two_tube_recording.h"

namespace vx::test {

namespace {

constexpr int64_t kFramesPerMinute = 661'500;
// The frames the first five minutes scan: the pre-history zeros, then blocks 0 … 2998, whose
// last left sample is that of frame 3306397.
constexpr int64_t kFiveMinutesScanned = 3'306'398;

// Keeps the order of the remaining lines, so the result can be compared with another run's whole
// output.
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& word) {
    std::vector<std::string> kept;
    for (const std::string& l : lines)
        if (l.find(word) == std::string::npos) kept.push_back(l);
    return kept;
}

// Makes one recording, replays it twice into separate folders, then compares the common files and
// checks the coincidence results against counts worked out from the planned clicks.
TEST(CoincidenceRun, TheMetersFilesStayByteForByteAndTheTubesAreCountedBeside) {
    TempFolder plain, two;
    TwoTubePlan plan;
    // Five and a half minutes: the extra half lets the fifth minute complete, while the checks
    // below still expect five rows and no sixth.
    plan.frames = 5 * kFramesPerMinute + kFramesPerMinute / 2;
    plan.leftCpm = 500;
    plan.rightCpm = 300;
    plan.truePairs = 90;
    plan.chanceFree = true;
    const TwoTubeClicks clicks = PlanClicks(plan);
    const std::string recording = plain / "rec.wav";
    ASSERT_TRUE(WriteTwoTubeRecording(recording, clicks, plan));

    // The fixed start time gives both runs the same dates in their files and the same file names,
    // without which a byte comparison could not hold.
    const std::vector<std::string> common{
        "--headless",  "--fast", "--input",      recording,
        "--threshold", "5000",   "--start-time", "2024-01-15 10:00:00"};
    std::vector<std::string> argsPlain = common;
    argsPlain.insert(argsPlain.end(), {"--data-dir", plain.path()});
    std::vector<std::string> argsTwo = common;
    argsTwo.insert(argsTwo.end(), {"--data-dir", two.path(), "--coincidence", "--window", "1",
                                   "--delay", "50", "--events", two / "events.jsonl"});
    const ChildResult a = RunVextrion(argsPlain);
    const ChildResult b = RunVextrion(argsTwo);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;

    const std::string base = "/gc20240115/gc-rec.wav-100000";
    for (const char* ext : {".txt", ".csv"}) {
        const std::string bytes = ReadBytes(plain.path() + base + ext);
        // Two empty results would compare equal too, so the plain run must have written something.
        EXPECT_FALSE(bytes.empty()) << ext;
        EXPECT_EQ(bytes, ReadBytes(two.path() + base + ext)) << ext;
    }
    const std::vector<std::string> outTwo = Lines(b.out);
    // With the coincidence lines taken out, stdout must match the plain run line for line, in the
    // same order.
    EXPECT_EQ(Without(outTwo, " coincidence"), Lines(a.out));

    const std::vector<std::string> rows = Lines(ReadBytes(two.path() + base + "-coincidence.csv"));
    // The header and one row for each of the five full minutes.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0],
              "time,minute,left,right,coincidences,delayed,expected_accidentals,net,net_low,"
              "net_high");
    int64_t left = 0, coincidences = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream in(rows[i]);
        for (std::string field; std::getline(in, field, ',');) f.push_back(field);
        // Stops before the columns are read by index: f[2] and f[4] would be out of range in a
        // short row.
        ASSERT_EQ(f.size(), 10u) << rows[i];
        // The header is row 0, so the row index is also the minute number, counted from 1.
        EXPECT_EQ(f[1], std::to_string(i));
        left += std::stoll(f[2]);
        coincidences += std::stoll(f[4]);
    }
    // A pair counts in the minute of its later pulse.
    const auto scanned = [](int64_t frame) { return frame < kFiveMinutesScanned; };
    int64_t pairs = 0;
    for (int64_t l : clicks.left) {
        const auto r = std::lower_bound(clicks.right.begin(), clicks.right.end(), l - 1);
        // The search finds the first right click not before l - 1, which needs clicks.right in
        // ascending order; it is a pair if it is also no later than l + 1. For l = 1000, right
        // clicks at 999 to 1001 match and 1002 does not. Taking the later of the two frames leaves
        // out a pair that straddles the end: left 3306397 with right 3306398 is not counted.
        if (r != clicks.right.end() && *r <= l + 1 && scanned(std::max(l, *r))) ++pairs;
    }
    EXPECT_EQ(coincidences, pairs);
    // The left column is summed over all rows, so it must equal the planned left clicks below the
    // same scan limit.
    EXPECT_EQ(left, std::count_if(clicks.left.begin(), clicks.left.end(), scanned));
    EXPECT_EQ(LinesOfKind(b.out, "coincidence").size(), 5u);
    EXPECT_EQ(LinesOfKind(b.out, "coincidence-total").size(), 1u);

    // The events file holds other kinds of events as well, so only those named exactly
    // "coincidence" are counted, one for each minute.
    int coincidenceEvents = 0;
    for (const std::string& line : Lines(ReadBytes(two / "events.jsonl")))
        if (nlohmann::json::parse(line).at("event") == "coincidence") ++coincidenceEvents;
    EXPECT_EQ(coincidenceEvents, 5);
}

}  // namespace

}  // namespace vx::test

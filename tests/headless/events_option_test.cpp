// --events and --no-data-file through the real program.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

// Fixes the date and time in the output names, which is what makes the `csv` path below
// predictable.
constexpr const char* kStart = "2024-01-15 10:00:00";

// Gives each test its own folder and recording; Run replays that recording with the common options
// plus the test's own.
class EventsOption : public ::testing::Test {
  protected:
    void SetUp() override {
        // 1323000 frames are exactly two minutes of 600 blocks, hence the two minute lines and two
        // data rows expected below. Blocks 3, 8, … 1198 hold 240 clicks.
        ASSERT_TRUE(
            WriteClickRecording(recording, 2 * 600 * 2205 / 2, ClickEveryBlocks(3, 5, 1200)));
    }
    ChildResult Run(std::vector<std::string> more) {
        std::vector<std::string> args{"--headless", "--fast",      "--input",      recording,
                                      "--data-dir", folder.path(), "--start-time", kStart};
        args.insert(args.end(), more.begin(), more.end());
        return RunVextrion(args);
    }

    // Must stay declared before `recording` and `csv`, whose initialisers use it; members are
    // initialised in order of declaration.
    TempFolder folder;
    std::string recording = folder / "rec.wav";
    std::string csv = folder / "gc20240115/gc-rec.wav-100000.csv";
};

TEST_F(EventsOption, ADashPutsTheEventsOnStdoutAndTheReportOnStderr) {
    const ChildResult run = Run({"--events", "-"});
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> out = Lines(run.out);
    ASSERT_FALSE(out.empty());
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // line begins with an event, and no report line has slipped in.
    for (const std::string& line : out) EXPECT_EQ(line.rfind("{\"event\":\"", 0), 0u) << line;
    EXPECT_EQ(LinesOfKind(run.err, "minute").size(), 2u) << run.err;
    EXPECT_EQ(LinesOfKind(run.err, "total").size(), 1u) << run.err;
}

TEST_F(EventsOption, AFileIsAppendedToAndNeverWrittenThroughALink) {
    const std::string events = folder / "events.jsonl";
    ASSERT_EQ(Run({"--events", events}).exitCode, 0);
    const size_t first = Lines(ReadBytes(events)).size();
    ASSERT_GT(first, 3u);
    ASSERT_EQ(Run({"--events", events}).exitCode, 0);
    // Both runs replay the same input from the same start time, so each adds the same number of
    // lines.
    EXPECT_EQ(Lines(ReadBytes(events)).size(), 2 * first);  // the first run's events stay

    const std::string target = folder / "someone.txt";
    std::ofstream(target) << "kept\n";
    const std::string link = folder / "link.jsonl";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const ChildResult run = Run({"--events", link});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
    // The refusal must come before anything is written: the file behind the link keeps its
    // content.
    EXPECT_EQ(ReadBytes(target), "kept\n");
}

TEST_F(EventsOption, NoDataFileLeavesOnlyTheLog) {
    ASSERT_EQ(Run({"--no-data-file"}).exitCode, 0);
    EXPECT_EQ(LogFiles(folder.path()).size(), 1u);
    EXPECT_FALSE(std::ifstream(csv).good());
    // The same run without the option does create the file, which shows that the check above
    // looked at the right path.
    ASSERT_EQ(Run({}).exitCode, 0);
    EXPECT_EQ(Lines(ReadBytes(csv)).size(), 3u);  // the header and two minutes
}

TEST_F(EventsOption, ADataFileThatCannotBeWrittenIsToldAndTheExitCodeSaysSo) {
    // A link planted where the data file goes: refused, the log is kept, exit 1.
    std::filesystem::create_directories(folder / "gc20240115");
    const std::string target = folder / "target.csv";
    // The target does not exist, so writing through the link would create it; its absence
    // afterwards shows that the link was not followed.
    ASSERT_EQ(::symlink(target.c_str(), csv.c_str()), 0);
    const ChildResult run = Run({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(target).good());
    EXPECT_EQ(LogFiles(folder.path()).size(), 1u);
    // The measurement still ran to its end and reported its total, although the exit code is 1.
    EXPECT_EQ(LinesOfKind(run.out, "total").size(), 1u);
}

}  // namespace

}  // namespace vx::test

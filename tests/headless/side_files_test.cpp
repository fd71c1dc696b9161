// The files beside the data file, through the real program: the 5-minute blocks and the
// fixed-count runs as tables that agree with the report and the events, and the device and
// settings in a sidecar, so the data file's first line stays its header.
#include <cstdlib>

#include <gtest/gtest.h>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

// Splits at each comma with no notion of quoting, so a row with n commas gives n + 1 fields and
// the size checks below can count columns. The loop pushes the fields that end in a comma, and the
// push after it adds the last one. An empty row gives one empty field.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t comma; (comma = row.find(',', from)) != std::string::npos; from = comma + 1)
        fields.push_back(row.substr(from, comma - from));
    fields.push_back(row.substr(from));
    return fields;
}

// The n-th word of a report line ("10:05:00 5min 1 293.0 cpm 1.9533 uSv/h").
std::string Word(const std::string& line, size_t n) {
    // Each step moves past one space, so n = 3 on the line above gives "293.0". The last word has
    // no space after it: the length then comes from npos and substr stops at the end of the line.
    // With too few words, npos + 1 wraps to 0 and the search starts again at the first word, so n
    // has to fit the line.
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) from = line.find(' ', from) + 1;
    return line.substr(from, line.find(' ', from) - from);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class SideFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        // Eleven minutes of a steady 120 CPM with 30 CPM in minute 3: two blocks of five
        // minutes, runs of 20 counts.
        std::vector<int> perMinute(11, 120);
        // Index 2 is the third minute, so the first block holds 510 counts and the second 600. The
        // eleventh minute fills no block of its own.
        perMinute[2] = 30;
        ASSERT_TRUE(WriteClickRecording(wav, 11 * kFramesPerMinute, ClicksPerMinute(perMinute)));
    }
    ChildResult Replay(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            "--headless", "--fast",      "--input",      wav,
            "--data-dir", folder.path(), "--start-time", "2024-01-15 10:00:00",
            "--target",   "20"};
        args.insert(args.end(), more.begin(), more.end());
        return RunVextrion(args);
    }
    // The folder and the name carry the date and time that Replay passes as --start-time, 20240115
    // and 100000, so the two have to change together.
    std::string Beside(const std::string& end) const {
        return folder / ("gc20240115/gc-rec.wav-100000" + end);
    }
    TempFolder folder;
    // Declared after folder because its initialiser uses it: members are built in the order they
    // are declared.
    const std::string wav = folder / "rec.wav";
};

TEST_F(SideFiles, BlocksAndRunsAgreeWithTheReportAndTheEvents) {
    const ChildResult run = Replay({"--events", folder / "events.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string events = ReadBytes(folder / "events.jsonl");

    const std::vector<std::string> blocks = Lines(ReadBytes(Beside("-blocks.csv")));
    const std::vector<std::string> reported = LinesOfKind(run.out, "5min");
    ASSERT_EQ(reported.size(), 2u) << run.out;
    // One row more than the report has blocks, for the header. Both sizes are asserted because the
    // loop indexes the two lists together.
    ASSERT_EQ(blocks.size(), reported.size() + 1);
    EXPECT_EQ(blocks[0], "time,block,start,counts,cpm,usv_h");
    for (size_t i = 0; i < reported.size(); ++i) {
        const std::vector<std::string> f = Fields(blocks[i + 1]);
        ASSERT_EQ(f.size(), 6u) << blocks[i + 1];
        EXPECT_EQ(f[1], Word(reported[i], 2));
        // The report rounds the rate to one decimal, which can move it by 0.05, and the dose rate
        // to four, which can move it by 0.00005. The tolerances sit just above those.
        EXPECT_NEAR(std::atof(f[4].c_str()), std::atof(Word(reported[i], 3).c_str()), 0.051);
        EXPECT_NEAR(std::atof(f[5].c_str()), std::atof(Word(reported[i], 5).c_str()), 1e-4);
        // In a time such as 2024-01-15T10:05:00+00:00 the clock part starts at character 11 and is
        // 8 long.
        EXPECT_EQ(f[0].substr(11, 8), Word(reported[i], 0)) << "closed when the report says";
    }
    EXPECT_EQ(Fields(blocks[1])[3], "510") << "120 + 120 + 30 + 120 + 120";
    EXPECT_EQ(Fields(blocks[1])[2], "2024-01-15T10:00:00+00:00");

    const std::vector<std::string> runs = Lines(ReadBytes(Beside("-runs.csv")));
    // At least 20 runs below the header, so the loop sees two whole blocks of ten and the step
    // from one to the next.
    ASSERT_GT(runs.size(), 20u);
    EXPECT_EQ(runs[0], "time,block,run,recorded,seconds,target,cpm,usv_h");
    EXPECT_EQ(static_cast<int>(runs.size()) - 1, Count(events, "\"event\":\"run\""));
    for (size_t i = 1; i < runs.size(); ++i) {
        const std::vector<std::string> f = Fields(runs[i]);
        ASSERT_EQ(f.size(), 8u) << runs[i];
        // Runs are numbered from 1 in blocks of ten: row 10 is block 1 run 10, and row 11 is block
        // 2 run 1.
        EXPECT_EQ(std::atoi(f[1].c_str()), static_cast<int>((i - 1) / 10 + 1)) << runs[i];
        EXPECT_EQ(std::atoi(f[2].c_str()), static_cast<int>((i - 1) % 10 + 1)) << runs[i];
        EXPECT_EQ(f[5], "20");
        const double seconds = std::atof(f[4].c_str());
        // The rate has to follow from the row's own duration: 20 counts in 10 s are 120 CPM, and
        // one percent allows 1.2 either way.
        EXPECT_NEAR(std::atof(f[6].c_str()), 20 / seconds * 60, 0.01 * 20 / seconds * 60);
    }

    // The sidecar: the device and the settings, and the data file keeps its header first.
    const std::string sidecar = ReadBytes(Beside(".json"));
    for (const char* part : {"\"device\": \"rec.wav\"", "\"fixed_count_target\": 20",
                             "\"data_file\": \"gc-rec.wav-100000.csv\"",
                             "\"start\": \"2024-01-15T10:00:00+00:00\"", "\"conversion_factor\""})
        EXPECT_NE(sidecar.find(part), std::string::npos) << part << " in\n" << sidecar;
    // Searching backwards from position 0 can match only at the very start, so anything written
    // ahead of the header fails this.
    EXPECT_EQ(ReadBytes(Beside(".csv")).rfind("time,minute,counts,", 0), 0u);
}

TEST_F(SideFiles, LeftOutWithTheDataFile) {
    const ChildResult run = Replay({"--no-data-file"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* end : {".csv", "-blocks.csv", "-runs.csv", ".json"})
        EXPECT_EQ(ReadBytes(Beside(end)), "") << end;
    // The text file is still written under the same name, which shows that Beside looks in the
    // right place and the empty results above don't come from a wrong path.
    EXPECT_FALSE(ReadBytes(Beside(".txt")).empty());
}

}  // namespace

}  // namespace vx::test

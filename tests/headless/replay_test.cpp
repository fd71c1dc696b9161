// A made recording replayed with --fast: the counts on stdout and in the log, byte for byte.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

constexpr const char* kStart = "2024-01-15 10:00:00";
constexpr int64_t kBlocksPerMinute = 600;
constexpr int64_t kSevenMinutes = 7 * kFramesPerMinute;

std::string Header(const std::string& baseName) {
    return "Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< 2024-01-15 >\r\n|File name : " + baseName +
           ".txt\r\n|-------------------------------------------\r\n  GM管換算係数 = 150\r\n"
           "  定確度ｶｳﾝﾄ値 = 100\r\n  入力デバイス：rec.wav\r\n"
           " -------------------------------------------\r\n\r\n";
}

std::string Joined(const std::vector<std::string>& records) {
    std::string all;
    for (const std::string& r : records) all += r + "|";
    return all;
}

struct ReplayCase {
    const char* name;
    std::vector<int64_t> clicks;
    std::vector<std::string> stdoutLines;  // every line, in order; the last may be a prefix
    std::vector<std::string> records;      // records after the header, in order
    bool wholeLog;                         // `records` is all of it
    int64_t frames = kSevenMinutes;        // the recording's length
};

// 3-frame clicks that begin in the last frame of a block and go on into the next one, at the
// boundaries of blocks 20, 30, ... (even blocks: a boundary on a whole frame).
std::vector<int64_t> StraddlingClicks(int64_t blocks) {
    std::vector<int64_t> clicks;
    for (int64_t b = 20; b < blocks; b += 10) clicks.push_back(b * 2205 / 2 - 1);
    return clicks;
}

// The detector scans the block before the newest: a minute of 600 blocks holds the clicks of
// the recording's blocks 600m - 1 … 600m + 598; the recording's last block is scanned after its
// end, into the open minute.
std::vector<ReplayCase> Cases() {
    return {
        {"uneven_minutes",
         ClicksPerMinute({120, 130, 125, 118, 122, 140, 100}),
         {"10:01:00 minute 1 120 cpm 0.8000 uSv/h", "10:02:00 minute 2 130 cpm 0.8667 uSv/h",
          "10:03:00 minute 3 125 cpm 0.8333 uSv/h", "10:04:00 minute 4 118 cpm 0.7867 uSv/h",
          "10:05:00 minute 5 122 cpm 0.8133 uSv/h", "10:05:00 5min 1 123.0 cpm 0.8200 uSv/h",
          "10:06:00 minute 6 140 cpm 0.9333 uSv/h", "10:07:00 minute 7 100 cpm 0.6667 uSv/h",
          "10:07:00 total 855 counts 420 s 7 min 0.8143 uSv/h 8 runs "},
         {"10:00:00　　 == 120 130 125 118 122   0.8200μSv/hr \r\n",
          "10:05:00     ==   140   100   --   --   --   0.8000μSv/hr \r\n",
          "10:07:00    Stop [CPM]    == average = 0.8143μSv/hr\r\n",
          "10:07:00    Start ～ Stop までの　総カウント数 = 855 ,  総時間[sec] = 420 "
          "\r\n\r\n\r\n"},
         false},
        // A click every 0.4 s: 150 CPM, and every run of 100 counts takes exactly 40 s.
        {"steady_150_cpm",
         ClickEveryBlocks(2, 4, 7 * kBlocksPerMinute),
         {"10:01:00 minute 1 150 cpm 1.0000 uSv/h", "10:02:00 minute 2 150 cpm 1.0000 uSv/h",
          "10:03:00 minute 3 150 cpm 1.0000 uSv/h", "10:04:00 minute 4 150 cpm 1.0000 uSv/h",
          "10:05:00 minute 5 150 cpm 1.0000 uSv/h", "10:05:00 5min 1 150.0 cpm 1.0000 uSv/h",
          "10:06:00 minute 6 150 cpm 1.0000 uSv/h",
          "10:06:40 10runs 1 40.000 s 150.0 cpm 1.0000 uSv/h",
          "10:07:00 minute 7 150 cpm 1.0000 uSv/h",
          "10:07:00 total 1050 counts 420 s 7 min 1.0000 uSv/h 10 runs 1.0000 uSv/h"},
         {"10:00:00　　 == 150 150 150 150 150   1.0000μSv/hr \r\n",
          "10:00:00　　 -> 40.00 40.00 40.00 40.00 40.00 40.00 40.00 40.00 40.00 40.00 "
          "  1.0000μSv/hr \r\n",
          "10:05:00     ==   150   150   --   --   --   1.0000μSv/hr \r\n",
          "10:07:00    Stop [CPM]    == average = 1.0000μSv/hr\r\n",
          "10:07:00    Stop [定確度] -> average = 1.0000μSv/hr\r\n",
          "10:07:00    Start ～ Stop までの　総カウント数 = 1050 ,  総時間[sec] = 420 "
          "\r\n\r\n\r\n"},
         true},
        // A click in the first and in the very last block: both are counted.
        {"last_block",
         {MidBlockFrame(0), MidBlockFrame(7 * kBlocksPerMinute - 1)},
         {"10:01:00 minute 1 1 cpm 0.0067 uSv/h", "10:02:00 minute 2 0 cpm 0.0000 uSv/h",
          "10:03:00 minute 3 0 cpm 0.0000 uSv/h", "10:04:00 minute 4 0 cpm 0.0000 uSv/h",
          "10:05:00 minute 5 0 cpm 0.0000 uSv/h", "10:05:00 5min 1 0.2 cpm 0.0013 uSv/h",
          "10:06:00 minute 6 0 cpm 0.0000 uSv/h", "10:07:00 minute 7 0 cpm 0.0000 uSv/h",
          "10:07:00 total 2 counts 420 s 7 min "},
         {"10:07:00    Start ～ Stop までの　総カウント数 = 2 ,  総時間[sec] = 420 "
          "\r\n\r\n\r\n"},
         false},
        // Each click is counted once, in the minute of the block it begins in: the dead time
        // goes on into the next block.
        {"straddling_clicks",
         StraddlingClicks(7 * kBlocksPerMinute),
         {"10:01:00 minute 1 58 cpm 0.3867 uSv/h", "10:02:00 minute 2 60 cpm 0.4000 uSv/h",
          "10:03:00 minute 3 60 cpm 0.4000 uSv/h", "10:04:00 minute 4 60 cpm 0.4000 uSv/h",
          "10:05:00 minute 5 60 cpm 0.4000 uSv/h", "10:05:00 5min 1 59.6 cpm 0.3973 uSv/h",
          "10:06:00 minute 6 60 cpm 0.4000 uSv/h", "10:07:00 minute 7 60 cpm 0.4000 uSv/h",
          "10:07:00 total 418 counts 420 s 7 min 0.3981 uSv/h 4 runs "},
         {"10:00:00　　 ==  58  60  60  60  60   0.3973μSv/hr \r\n",
          "10:05:00     ==   60   60   --   --   --   0.4000μSv/hr \r\n"},
         false},
        // The recording ends half-way through minute 8: its clicks go into the totals only.
        {"stop_inside_a_minute",
         ClicksPerMinute({120, 130, 125, 118, 122, 140, 100, 57}),
         {"10:01:00 minute 1 120 cpm 0.8000 uSv/h", "10:02:00 minute 2 130 cpm 0.8667 uSv/h",
          "10:03:00 minute 3 125 cpm 0.8333 uSv/h", "10:04:00 minute 4 118 cpm 0.7867 uSv/h",
          "10:05:00 minute 5 122 cpm 0.8133 uSv/h", "10:05:00 5min 1 123.0 cpm 0.8200 uSv/h",
          "10:06:00 minute 6 140 cpm 0.9333 uSv/h", "10:07:00 minute 7 100 cpm 0.6667 uSv/h",
          "10:07:30 total 884 counts 450 s 7 min 0.8143 uSv/h 8 runs "},
         {"10:05:00     ==   140   100   --   --   --   0.8000μSv/hr \r\n",
          "10:07:30    Start ～ Stop までの　総カウント数 = 884 ,  総時間[sec] = 450 "
          "\r\n\r\n\r\n"},
         false,
         4500 * 2205 / 2},
    };
}

class Replay : public ::testing::TestWithParam<ReplayCase> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(WriteClickRecording(recording, GetParam().frames, GetParam().clicks));
    }

    ChildResult RunReplay(const std::string& dataDir, bool withStartTime = true) {
        std::vector<std::string> args{"--headless", "--fast", "--input",  recording,
                                      "--data-dir", dataDir,  "--events", events};
        if (withStartTime) args.insert(args.end(), {"--start-time", kStart});
        return RunVextrion(args);
    }

    TempFolder folder;
    std::string recording = folder / "rec.wav";
    std::string events = folder / "events.jsonl";
};

// The minute counts the log's 5-minute records and partial records hold, in order.
std::vector<int> LogMinuteCounts(const std::vector<std::string>& records) {
    std::vector<int> counts;
    for (const std::string& r : records) {
        const size_t at = r.find("== ");
        if (at == std::string::npos || r.find("average") != std::string::npos) continue;
        std::istringstream in(r.substr(at + 3));
        for (std::string word; in >> word && word.find('.') == std::string::npos;)
            if (word != "--") counts.push_back(std::stoi(word));
    }
    return counts;
}

std::vector<std::string> CsvFields(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    return fields;
}

TEST_P(Replay, GivesTheCountsOnStdoutAndInTheLog) {
    const ReplayCase& c = GetParam();
    const ChildResult run = RunReplay(folder.path());
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;

    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), c.stdoutLines.size()) << run.out;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, c.stdoutLines[i].size()), c.stdoutLines[i]) << run.out;

    const std::vector<std::string> logs = LogFiles(folder.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], folder / "gc20240115/gc-rec.wav-100000.txt");
    const std::string bytes = ReadBytes(logs[0]);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0') << "the last record is cut short";
    const std::vector<std::string> records = LogRecords(bytes);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0] + "|" + records[1] + "|" + records[2], Header("gc-rec.wav-100000"));
    const std::vector<std::string> body(records.begin() + 3, records.end());
    // Every expected record, in order.
    size_t at = 0;
    for (const std::string& expected : c.records) {
        while (at < body.size() && body[at] != expected) ++at;
        EXPECT_LT(at, body.size()) << "missing: " << expected << "\nin: " << Joined(body);
    }
    if (c.wholeLog) {
        EXPECT_EQ(Joined(body), Joined(c.records));
    }

    // The data file beside the log: a row per closed minute, the log's own minutes.
    const std::vector<int> logCounts = LogMinuteCounts(body);
    ASSERT_EQ(logCounts.size(), LinesOfKind(run.out, "minute").size());
    const std::vector<std::string> rows =
        Lines(ReadBytes(folder / "gc20240115/gc-rec.wav-100000.csv"));
    ASSERT_EQ(rows.size(), logCounts.size() + 1);
    EXPECT_EQ(rows[0],
              "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,"
              "usv_h_high,gap_s");
    const std::vector<std::string> minuteLines = LinesOfKind(run.out, "minute");
    for (size_t i = 0; i < logCounts.size(); ++i) {
        const std::vector<std::string> f = CsvFields(rows[i + 1]);
        ASSERT_EQ(f.size(), 11u) << rows[i + 1];
        EXPECT_EQ(f[0], "2024-01-15T10:0" + std::to_string(i + 1) + ":00+00:00");
        EXPECT_EQ(f[1], std::to_string(i + 1));
        EXPECT_EQ(f[2], std::to_string(logCounts[i]));
        EXPECT_NE(minuteLines[i].find(" minute " + f[1] + " " + f[2] + " cpm "), std::string::npos)
            << minuteLines[i];
    }

    // The events: the same minutes, between a start and a stop.
    const std::vector<std::string> eventLines = Lines(ReadBytes(events));
    ASSERT_GE(eventLines.size(), 3u);
    EXPECT_EQ(
        eventLines.front().rfind("{\"event\":\"start\",\"time\":\"2024-01-15T10:00:00+00:00\"", 0),
        0u)
        << eventLines.front();
    EXPECT_EQ(eventLines.back().rfind("{\"event\":\"stop\",", 0), 0u) << eventLines.back();
    size_t minute = 0;
    for (const std::string& e : eventLines) {
        if (e.rfind("{\"event\":\"minute\",", 0) != 0) continue;
        ASSERT_LT(minute, logCounts.size());
        const std::vector<std::string> f = CsvFields(rows[minute + 1]);
        EXPECT_NE(e.find("\"minute\":" + f[1] + ",\"counts\":" + f[2] + ",\"cpm\":" + f[3] +
                         ",\"cpm_low\":" + f[4] + ",\"cpm_high\":" + f[5]),
                  std::string::npos)
            << e << "\n"
            << rows[minute + 1];
        ++minute;
    }
    EXPECT_EQ(minute, logCounts.size());
}

TEST_P(Replay, GivesTheSameLogBytesOnEveryRun) {
    TempFolder other;
    ASSERT_EQ(RunReplay(folder.path()).exitCode, 0);
    const std::string first = ReadBytes(folder / "gc20240115/gc-rec.wav-100000.txt");
    ASSERT_FALSE(first.empty());
    // Again in the same folder: now the settings file of the first run is read.
    ASSERT_EQ(RunReplay(folder.path()).exitCode, 0);
    EXPECT_EQ(ReadBytes(folder / "gc20240115/gc-rec.wav-100000.txt"), first);
    // Without --start-time the file's modification time is the start.
    struct utimbuf times {};
    times.actime = times.modtime = 1705312800;  // 2024-01-15 10:00:00 UTC
    ASSERT_EQ(::utime(recording.c_str(), &times), 0);
    ASSERT_EQ(RunReplay(other.path(), false).exitCode, 0);
    EXPECT_EQ(ReadBytes(other / "gc20240115/gc-rec.wav-100000.txt"), first);
}

INSTANTIATE_TEST_SUITE_P(Recordings, Replay, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReplayEnd, ARecordingOneBlockShortOfTwoMinutesClosesOnlyTheFirst) {
    // 1199 blocks: the silent block that scans the last one is no block of the recording, so
    // the second minute stays open (and goes into the summary's totals, not a minute line).
    TempFolder folder;
    const std::string recording = folder / "rec.wav";
    constexpr int64_t kBlocks = 2 * kBlocksPerMinute - 1;
    const std::vector<int64_t> clicks = ClickEveryBlocks(5, 10, kBlocks);
    ASSERT_TRUE(WriteClickRecording(recording, kBlocks * 2205 / 2, clicks));
    const ChildResult run = RunVextrion({"--headless", "--fast", "--input", recording, "--data-dir",
                                         folder.path(), "--start-time", kStart});
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(LinesOfKind(run.out, "minute").size(), 1u) << run.out;
    const std::vector<std::string> totals = LinesOfKind(run.out, "total");
    ASSERT_EQ(totals.size(), 1u) << run.out;
    EXPECT_NE(totals[0].find(" " + std::to_string(clicks.size()) + " counts 119 s 1 min "),
              std::string::npos)
        << totals[0];
}

struct MinutesCase {
    int minutes;
    int expectedMinutes;  // fewer when the recording ends first
};

class ReplayMinutes : public ::testing::TestWithParam<MinutesCase> {};

// Clicks right at both sides of every minute's edge, over a sparse background.
std::vector<int64_t> EdgeClicks(int64_t blocks) {
    std::vector<int64_t> clicks = ClickEveryBlocks(3, 7, blocks);
    for (int64_t edge = kBlocksPerMinute; edge < blocks; edge += kBlocksPerMinute)
        for (int64_t b : {edge - 2, edge - 1}) clicks.push_back(MidBlockFrame(b));
    std::sort(clicks.begin(), clicks.end());
    clicks.erase(std::unique(clicks.begin(), clicks.end()), clicks.end());
    return clicks;
}

TEST_P(ReplayMinutes, EndsAtTheLastBlockOfTheLastMinute) {
    const MinutesCase c = GetParam();
    TempFolder folder;
    const std::string recording = folder / "rec.wav";
    constexpr int64_t kBlocks = 4 * kBlocksPerMinute;
    const std::vector<int64_t> clicks = EdgeClicks(kBlocks);
    ASSERT_TRUE(WriteClickRecording(recording, 4 * kFramesPerMinute, clicks));

    const ChildResult run =
        RunVextrion({"--headless", "--fast", "--input", recording, "--data-dir", folder.path(),
                     "--start-time", kStart, "--minutes", std::to_string(c.minutes)});
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Minute n ends with the block that scans block 600n - 2 of the recording.
    const int64_t lastScanned = c.expectedMinutes * kBlocksPerMinute - 2;
    int expectedCount = 0;
    for (int64_t frame : clicks)
        if (frame <= MidBlockFrame(lastScanned)) ++expectedCount;
    const int seconds = 60 * c.expectedMinutes;

    EXPECT_EQ(LinesOfKind(run.out, "minute").size(), static_cast<size_t>(c.expectedMinutes));
    const std::vector<std::string> totals = LinesOfKind(run.out, "total");
    ASSERT_EQ(totals.size(), 1u) << run.out;
    char expected[128];
    std::snprintf(expected, sizeof expected, "total %d counts %d s %d min ", expectedCount, seconds,
                  c.expectedMinutes);
    EXPECT_NE(totals[0].find(expected), std::string::npos) << totals[0];

    const std::vector<std::string> logs = LogFiles(folder.path());
    ASSERT_EQ(logs.size(), 1u);
    const std::vector<std::string> records = LogRecords(ReadBytes(logs[0]));
    std::snprintf(expected, sizeof expected, "総カウント数 = %d ,  総時間[sec] = %d ",
                  expectedCount, seconds);
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().find(expected), std::string::npos) << records.back();
}

INSTANTIATE_TEST_SUITE_P(Limits, ReplayMinutes,
                         ::testing::Values(MinutesCase{1, 1}, MinutesCase{2, 2}, MinutesCase{3, 3},
                                           MinutesCase{9, 4}),
                         [](const auto& p) {
                             return "minutes_" + std::to_string(p.param.minutes);
                         });

}  // namespace

}  // namespace vx::test

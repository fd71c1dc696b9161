// The data file and the JSON events beside the log, from a measurement through the detector's
// bookkeeping: their minutes are the log's own.
#include "outputs/data_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/measurement.h"
#include "engine/summary_fixture.h"
#include "log/cp932.h"
#include "outputs/json_events.h"
#include "outputs/poisson_interval.h"

namespace vx {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits a row at its commas and keeps empty fields, so that a field's index is its column: "a,,b"
// gives three fields.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(row);
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline gives nothing after a final comma, so the empty last field is added by hand: "a,b,"
    // gives "a", "b" and "".
    if (!row.empty() && row.back() == ',') fields.push_back("");
    return fields;
}

// The minute counts the log holds, in order: those of its 5-minute records ("==" with two
// ideographic spaces) and of its partial ones ("     ==").
std::vector<int> LogMinuteCounts(const std::string& logBytes) {
    // The log's records end in a NUL byte. Bytes are gathered up to it and converted as a whole,
    // since a CP932 character may take two bytes; bytes after the last NUL are left out.
    std::vector<int> counts;
    std::string record;
    for (char c : logBytes) {
        if (c != '\0') {
            record += c;
            continue;
        }
        const std::string text = FromCp932(record);
        record.clear();
        const size_t at = text.find("== ");
        // Records without the mark hold no minute counts, and those with an average would add
        // figures that are not counts.
        if (at == std::string::npos || text.find("average") != std::string::npos) continue;
        std::istringstream in(text.substr(at + 3));
        for (std::string word; in >> word;) {
            // The counts stand before the dose figures, so the first word with a unit or a decimal
            // point ends them. "120 130 -- 0.8" would give 120 and 130, as "--" stands for no
            // count. Another word that is not a number makes stoi throw, which fails the test.
            if (word.find("μSv") != std::string::npos || word.find('.') != std::string::npos) break;
            if (word != "--") counts.push_back(std::stoi(word));
        }
    }
    return counts;
}

// Both writers listen to the same meter, so one measurement gives the log, the data file and the
// events to compare. Notices from either writer land in one list, in the order they were told.
class DataFileTest : public test::MeasureTest {
  protected:
    DataFileTest()
        : dataFile([this](const OutputNotice& n) { outputNotices.push_back(n); },
                   [this] { return station.log.created(); }),
          events([this](const OutputNotice& n) { outputNotices.push_back(n); }) {
        meter.events.AttachAddition(&dataFile);
        meter.events.AttachAddition(&events);
        std::string reason;
        EXPECT_TRUE(events.Open(eventsPath, &reason)) << reason;
    }
    // The writers are destroyed before the base class's meter, so it must let go of them first.
    ~DataFileTest() override {
        meter.events.Detach(&dataFile);
        meter.events.Detach(&events);
    }
    void Minutes(std::initializer_list<int> counts) {
        for (int c : counts) Minute(c);
    }
    std::string CsvPath() const { return meter.names.logFolder + "/gc-LineIn(U-100000.csv"; }

    std::vector<OutputNotice> outputNotices;
    DataFileWriter dataFile;
    JsonEvents events;
    std::string eventsPath = folder.File("events.jsonl");
};

// Eight whole minutes in two measurements go into one data file under one header. The log is read
// back on its own and serves as the reference for the rows and the events.
TEST_F(DataFileTest, RowsAreTheLogsMinutesAcrossAReStartAndAStopInsideAMinute) {
    Start(true);
    Minutes({120, 130, 125, 118, 122, 140});
    ReStart();
    Minutes({100, 90});
    for (int b = 0; b < 300; ++b) Block(b % 10 == 0 ? 1 : 0);  // half a minute: not a row
    Stop();

    const std::string csv = test::ReadWholeFile(CsvPath());
    // The log separates its records with NUL bytes; the data file is plain text whose lines end in
    // a bare newline.
    EXPECT_EQ(csv.find('\0'), std::string::npos);
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const std::vector<std::string> lines = SplitLines(csv);
    ASSERT_EQ(lines.size(), 9u) << csv;
    // Compared with the constant and then with the text spelled out, so that a changed constant
    // does not pass unseen.
    EXPECT_EQ(lines[0], kDataFileHeader);
    EXPECT_EQ(lines[0],
              "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,"
              "usv_h_high,gap_s");

    const std::vector<int> logCounts =
        LogMinuteCounts(test::ReadWholeFile(meter.names.logFilePath));
    // The counts read from the log are first checked against those fed in; a reader that found
    // none would leave the loop below with nothing to compare.
    ASSERT_EQ(logCounts, (std::vector<int>{120, 130, 125, 118, 122, 140, 100, 90}));
    // The minute numbers start again after the ReStart; the times are the minutes' closes.
    const std::vector<std::string> numbers{"1", "2", "3", "4", "5", "6", "1", "2"};
    for (size_t i = 0; i < logCounts.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i + 1]);
        ASSERT_EQ(f.size(), 11u) << lines[i + 1];
        EXPECT_EQ(f[1], numbers[i]);
        EXPECT_EQ(f[2], std::to_string(logCounts[i]));
        EXPECT_EQ(f[3], std::to_string(logCounts[i]));  // a minute's count is its cpm
        const PoissonInterval interval = GarwoodInterval(logCounts[i]);
        EXPECT_NEAR(std::stod(f[4]), interval.low, 5e-5);
        EXPECT_NEAR(std::stod(f[5]), interval.high, 5e-5);
        EXPECT_LT(std::stod(f[4]), logCounts[i]);
        EXPECT_GT(std::stod(f[5]), logCounts[i]);
        // Pulse, 0.5 ms: 5 dead frames, τ = 6/11025 s.
        const double m = logCounts[i] / 60.0;
        // For 120 counts m = 2 a second, and 120 / (1 − 2·6/11025) = 120.1308.
        EXPECT_NEAR(std::stod(f[6]), 60 * m / (1 - m * 6.0 / 11025.0), 5e-5);
        // 150 cpm make 1 μSv/h, so 120 gives 0.8. The bounds go through the same factor: 99.4919 /
        // 150 = 0.6633.
        EXPECT_NEAR(std::stod(f[7]), logCounts[i] / 150.0, 5e-5);
        EXPECT_NEAR(std::stod(f[8]), interval.low / 150.0, 5e-5);
        EXPECT_NEAR(std::stod(f[9]), interval.high / 150.0, 5e-5);
    }
    EXPECT_EQ(Fields(lines[1])[0], "2012-08-15T10:01:00+00:00");
    EXPECT_EQ(Fields(lines[6])[0], "2012-08-15T10:06:00+00:00");
    EXPECT_EQ(Fields(lines[7])[0], "2012-08-15T10:07:00+00:00");  // first minute after ReStart
    // The whole first row; its figures from mpmath (40 digits), apart from this code.
    EXPECT_EQ(lines[1],
              "2012-08-15T10:01:00+00:00,1,120,120,99.4919,143.4906,120.1308,0.8,"
              "0.6633,0.9566,0");

    // Every minute event carries the same figures as its row.
    std::vector<std::string> kinds;
    size_t minute = 0;
    for (const std::string& line : SplitLines(test::ReadWholeFile(eventsPath))) {
        const nlohmann::json j = nlohmann::json::parse(line);
        kinds.push_back(j.at("event"));
        if (j.at("event") != "minute") continue;
        ASSERT_LT(minute, logCounts.size());
        const std::vector<std::string> f = Fields(lines[minute + 1]);
        EXPECT_EQ(j.at("time"), f[0]);
        EXPECT_EQ(std::to_string(j.at("minute").get<int>()), f[1]);
        EXPECT_EQ(j.at("counts").get<int>(), logCounts[minute]);
        // No tolerance is needed here: the event carries the number already rounded as the row's
        // text has it, not the unrounded figure.
        EXPECT_DOUBLE_EQ(j.at("cpm_low").get<double>(), std::stod(f[4]));
        EXPECT_DOUBLE_EQ(j.at("cpm_high").get<double>(), std::stod(f[5]));
        EXPECT_DOUBLE_EQ(j.at("usv_h").get<double>(), std::stod(f[7]));
        ++minute;
    }
    EXPECT_EQ(minute, logCounts.size());
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "start");
    EXPECT_EQ(kinds.back(), "stop");
    // The ReStart and the Stop each close a measurement with a summary. Of the two, just the
    // first, with six minutes, reaches a block of five.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "summary"), 2);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "block5"), 1);
    EXPECT_TRUE(outputNotices.empty());
}

// Gaps are given in milliseconds. The two that fall in the second minute add up to 20400 + 600 =
// 21000 ms, which its row shows as 21 s, while the events list them one by one.
TEST_F(DataFileTest, AGapFlagsTheMinuteItFellInAndIsAnEventOfItsOwn) {
    Start(true);
    Minute(120);
    for (int b = 0; b < 200; ++b) Block(0);
    NoteSoundGap(meter, 20400, GapCause::Dropped);
    NoteSoundGap(meter, 600, GapCause::Reopened);
    // 200 blocks before the gaps and 400 after them make the 600 of one minute: a gap flags the
    // minute but takes no blocks from it. The one pulse, in block 300, is that row's count.
    for (int b = 200; b < 600; ++b) Block(b == 300 ? 1 : 0);
    Minute(118);
    Stop();
    NoteSoundGap(meter, 1500, GapCause::Dropped);  // between measurements: no minute to flag

    const std::vector<std::string> lines = SplitLines(test::ReadWholeFile(CsvPath()));
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> gaps{Fields(lines[1])[10], Fields(lines[2])[10],
                                        Fields(lines[3])[10]};
    EXPECT_EQ(gaps, (std::vector<std::string>{"0", "21", "0"}));
    EXPECT_EQ(Fields(lines[2])[2], "1");

    std::vector<std::string> seen;
    // Puts the events into short words in file order. A gap is written when it is noted and its
    // minute at the close, so the gaps come first. to_string gives six decimals, hence
    // "20.400000".
    for (const std::string& line : SplitLines(test::ReadWholeFile(eventsPath))) {
        const nlohmann::json j = nlohmann::json::parse(line);
        if (j.at("event") == "gap")
            seen.push_back("gap " + j.at("cause").get<std::string>() + " " +
                           std::to_string(j.at("seconds").get<double>()) +
                           (j.at("measuring").get<bool>() ? "" : " idle"));
        if (j.at("event") == "minute") seen.push_back("minute " + j.at("gap_s").dump());
        if (j.at("event") == "stop") seen.push_back("stop " + j.at("reason").get<std::string>());
    }
    // The last gap comes after the stop and is still written, marked as idle, so the events file
    // outlasts the measurement.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "minute 0", "gap sound dropped 20.400000", "gap device reopened 0.600000",
                        "minute 21", "minute 0", "stop asked", "gap sound dropped 1.500000 idle"}));
}

TEST_F(DataFileTest, ALinkAtItsPathIsNotWrittenThroughAndTheLostRowsAreCounted) {
    const std::string target = folder.File("elsewhere.csv");
    std::ofstream(target) << "someone's file\n";
    // The link must be in place before Start, so that the writer finds it where its own file would
    // go.
    ASSERT_EQ(::symlink(target.c_str(), CsvPath().c_str()), 0);
    Start(true);
    Minutes({120, 130});
    Stop();
    EXPECT_EQ(test::ReadWholeFile(target), "someone's file\n");
    ASSERT_FALSE(outputNotices.empty());
    EXPECT_NE(outputNotices[0].message.find("symbolic link"), std::string::npos)
        << outputNotices[0].message;
    // A notice with an empty message changes just the status text; those with a message are the
    // ones counted here.
    int boxes = 0;
    for (const OutputNotice& n : outputNotices) boxes += n.message.empty() ? 0 : 1;
    EXPECT_EQ(boxes, 1);  // told once
    // The two rows did not reach a file.
    EXPECT_EQ(dataFile.file().LostLines(), 2);
    EXPECT_EQ(outputNotices.back().status, "Data file: 2 line(s) not saved");
    // The log itself is kept.
    EXPECT_FALSE(test::ReadWholeFile(meter.names.logFilePath).empty());
}

// Rows that were not asked for do not count as lost: no file, no notice and a count of zero,
// unlike the case of the link above.
TEST_F(DataFileTest, WithoutALogThereIsNoDataFileAndNothingMoreToTell) {
    Start(false);
    Minutes({120});
    Stop();
    EXPECT_FALSE(std::ifstream(CsvPath()).good());
    EXPECT_TRUE(outputNotices.empty());
    EXPECT_EQ(dataFile.file().LostLines(), 0);
}

TEST(JsonEventsText, DeviceNamesWithQuotesAndControlBytesStayOneValidLine) {
    MeasurementStarted e;
    e.deviceName = "Mic \"USB\"\n\x01\xff";
    e.logBaseName = "gc-x-100000";
    const std::string line = StartedJson(e);
    // Must come first: for an empty line size() − 1 wraps round to npos, which is also what find
    // returns, and the next check would pass.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const nlohmann::json j = nlohmann::json::parse(line);
    // The ten characters end with the newline, which comes back from its escape. What becomes of
    // the two bytes after it is left open; the line just has to parse.
    EXPECT_EQ(j.at("device").get<std::string>().substr(0, 10), "Mic \"USB\"\n");
}

}  // namespace
}  // namespace vx

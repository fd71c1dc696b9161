/*
 * Builds a small tree of measurement folders and checks the list made from it: which files count,
 * their order, and where start, device, duration and means come from. Folder and file names supply
 * the start, the text log beside a CSV supplies the full device name, and the rows supply the
 * rest. SummariseMeasurement is also called directly, for data whose path carries no date.
 */
#include "history/history_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "log/cp932.h"
#include "log/temp_folder.h"

namespace vx {
namespace {

// Files of the first version, without gap_s: they stay readable as they are.
const std::string kHeader =
    "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,usv_h_high\n";

// One CSV line without gap_s. The cpm equals the counts, its bounds lie 10 to either side, and the
// dead-time correction stays empty, which is valid and raises no problem.
std::string Row(const char* time, int minute, int counts, double usv) {
    char line[200];
    std::snprintf(line, sizeof line, "%s,%d,%d,%d,%d,%d,,%.4f,0,1\n", time, minute, counts, counts,
                  counts - 10, counts + 10, usv);
    return line;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PastMeasurements, ListedNewestFirstWithDeviceDurationAndMeans) {
    test::TempFolder folder;
    // The start date is in the folder name and the time of day in the last six digits of the file
    // name.
    const std::string day1 = folder.Slash() + "gc20260101/", day2 = folder.Slash() + "gc20260102/";
    ::mkdir(day1.c_str(), 0755);
    ::mkdir(day2.c_str(), 0755);
    Write(day1 + "gc-LineIn(U-230000.csv", kHeader +
                                               Row("2026-01-01T23:01:00+09:00", 1, 100, 0.6667) +
                                               Row("2026-01-01T23:02:00+09:00", 2, 140, 0.9333));
    // The log beside it names the device in full (CP932).
    Write(day1 + "gc-LineIn(U-230000.txt",
          ToCp932("Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< 2026-01-01 >\r\n") +
              std::string(1, '\0') +
              ToCp932("---\r\n  入力デバイス：Line In (USB Audio)\r\n ---\r\n"));
    Write(day2 + "gc-Sim-080000.csv", kHeader + Row("2026-01-02T08:01:00+09:00", 1, 30, 0.2));
    Write(day2 + "gc-Sim-090000.csv", "");  // made at Start, nothing closed yet
    Write(day2 + "notes.txt", "not listed");
    ::mkdir((folder.Slash() + "other").c_str(), 0755);
    // A valid CSV name is not enough: this folder is not named gc and a date, so its file stays
    // out of the list.
    Write(folder.Slash() + "other/gc-x-000000.csv", kHeader);

    const std::vector<PastMeasurement> list = ListPastMeasurements(folder.Slash());
    ASSERT_EQ(list.size(), 3u);
    // A file without a single row is still listed, with its start taken from the names alone.
    EXPECT_EQ(list[0].startText, "2026-01-02 09:00:00");
    EXPECT_EQ(list[0].minutes, 0);
    EXPECT_EQ(list[0].problems.front().kind, DataProblem::Kind::Empty);
    EXPECT_EQ(list[1].startText, "2026-01-02 08:00:00");
    // No text log lies beside this file, so the device is the tag from the file name.
    EXPECT_EQ(list[1].device, "Sim");
    EXPECT_EQ(list[2].startText, "2026-01-01 23:00:00");
    // The file name holds only the shortened tag "LineIn(U"; the full name can come only from the
    // log.
    EXPECT_EQ(list[2].device, "Line In (USB Audio)");
    EXPECT_EQ(list[2].minutes, 2);
    // (100 + 140) / 2 = 120 cpm, and (0.6667 + 0.9333) / 2 = 0.8 uSv/h.
    EXPECT_DOUBLE_EQ(list[2].meanCpm, 120.0);
    EXPECT_DOUBLE_EQ(list[2].meanUsvH, 0.8);
    EXPECT_TRUE(list[2].problems.empty());
}

TEST(PastMeasurements, AFileWithoutItsDatedNamesTakesTheStartFromItsRows) {
    DataFile data = ParseDataFile(kHeader + Row("2026-01-02T03:05:05+00:00", 1, 5, 0.03), "x.csv");
    const PastMeasurement m = SummariseMeasurement(std::move(data), "");
    // A row is stamped at the end of its minute, so minute 1 closed at 03:05:05 puts the start at
    // 03:04:05.
    EXPECT_EQ(m.startText, "2026-01-02 03:04:05");
    EXPECT_EQ(m.device, "");
}

TEST(PastMeasurements, DurationText) {
    EXPECT_EQ(DurationText(0), "0 min");
    EXPECT_EQ(DurationText(59), "59 min");
    // Minutes take two digits once there are hours, and hours run on past a day.
    EXPECT_EQ(DurationText(65), "1 h 05 min");
    EXPECT_EQ(DurationText(1440), "24 h 00 min");
}

}  // namespace
}  // namespace vx

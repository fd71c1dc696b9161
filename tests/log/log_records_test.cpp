/*
 * Checks the text of each kind of log record down to the byte. The builders return UTF-8, which is
 * converted with ToCp932 and compared with bytes written out by hand in cp932_bytes.h. Spacing,
 * number of decimals and line ends are part of the format, so a change of one blank fails here.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "log/cp932.h"
#include "log/cp932_bytes.h"
#include "log/log_records.h"

namespace vx {
namespace {

struct RecordCase {
    const char* what;
    std::string record;  // UTF-8, as built
    std::string cp932;   // the bytes the file must hold
};

class RecordTable : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTable, EncodesToTheExactBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(ToCp932(c.record), c.cp932) << c.what;
    // LogWriter ends a record in the file with a zero byte, so one inside the text would split the
    // record in two.
    EXPECT_EQ(c.record.find('\0'), std::string::npos) << c.what;
}

// The five counts add up to 615, a mean of 123 cpm; over a factor of 150 that is the 0.82 passed
// with them in the table.
const std::array<int32_t, 5> kFiveMinutes{120, 130, 125, 118, 122};
const std::array<double, 10> kTenRuns{40.0, 41.2, 39.5, 40.1, 38.9, 40.4, 40.0, 39.8, 40.3, 39.8};
// Fewer values than a full block holds: the partial records fill the places left over with "--",
// three here and nine for kOneRun.
const int32_t kTwoMinutes[] = {140, 100};
const double kOneRun[] = {40.0};
// Counts are padded to three characters, and 1234 takes four and pushes the rest of the line
// along.
const std::array<int32_t, 5> kNarrowCounts{5, 0, 1234, 99, 7};
// Run times get two decimals and no padding, so 0.201 becomes 0.20 and 100.0 becomes 100.00.
const std::array<double, 10> kShortRuns{0.201, 5.5, 10.0, 100.0, 1, 2, 3, 4, 5, 6};

// The dose rate is passed in and only formatted, to four decimals: kNarrowCounts is printed with
// 2.0000 whatever its counts are. In the CPM average, 855 / (150 * 7) = 0.81428... is rounded to
// 0.8143.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordTable,
    ::testing::Values(
        RecordCase{"title", TitleRecord({2012, 8, 15, 10, 0, 0}),
                   "Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< 2012-08-15 >\r\n"},
        RecordCase{"file name", FileNameRecord("gc-LineIn(U-100000"),
                   "File name : gc-LineIn(U-100000.txt\r\n"},
        RecordCase{"settings", SettingsRecord(150, 100, "Line In (USB Audio)"),
                   VX_HYPHENS43 "\r\n  " VX_FACTOR_KEY " = 150\r\n  " VX_TARGET_KEY
                                " = 100\r\n  " VX_DEVICE_KEY "Line In (USB Audio)\r\n " VX_HYPHENS43
                                "\r\n\r\n"},
        RecordCase{"5-minute", MinuteBlockRecord("10:00:00", kFiveMinutes, 0.82),
                   "10:00:00" VX_IDEO_SPACE VX_IDEO_SPACE " == 120 130 125 118 122   0.8200" VX_MU
                   "Sv/hr \r\n"},
        RecordCase{"5-minute, narrow and wide counts",
                   MinuteBlockRecord("23:59:59", kNarrowCounts, 2),
                   "23:59:59" VX_IDEO_SPACE VX_IDEO_SPACE " ==   5   0 1234  99   7   2.0000" VX_MU
                   "Sv/hr \r\n"},
        RecordCase{"10-run", RunBlockRecord("10:00:00", kTenRuns, 1.0),
                   "10:00:00" VX_IDEO_SPACE VX_IDEO_SPACE
                   " -> 40.00 41.20 39.50 40.10 38.90 40.40 40.00 39.80 40.30 39.80   1.0000" VX_MU
                   "Sv/hr \r\n"},
        RecordCase{"10-run, short and long", RunBlockRecord("01:02:03", kShortRuns, 12.5),
                   "01:02:03" VX_IDEO_SPACE VX_IDEO_SPACE
                   " -> 0.20 5.50 10.00 100.00 1.00 2.00 3.00 4.00 5.00 6.00   12.5000" VX_MU
                   "Sv/hr \r\n"},
        RecordCase{"partial 5-minute", PartialMinuteRecord("10:05:00", kTwoMinutes, 0.8),
                   "10:05:00     ==   140   100   --   --   --   0.8000" VX_MU "Sv/hr \r\n"},
        RecordCase{
            "partial 10-run", PartialRunRecord("10:06:40", kOneRun, 1.0),
            "10:06:40     -> 40.00  --   --   --   --   --   --   --   --   --    1.0000" VX_MU
            "Sv/hr \r\n"},
        RecordCase{"CPM average", CpmAverageRecord("10:07:30", "Stop", 855.0 / (150 * 7)),
                   "10:07:30    Stop [CPM]    == average = 0.8143" VX_MU "Sv/hr\r\n"},
        RecordCase{"fixed-count average", FixedCountAverageRecord("10:07:30", "Break", 0.0),
                   "10:07:30    Break [" VX_FIXED_WORD "] -> average = 0.0000" VX_MU "Sv/hr\r\n"},
        RecordCase{"totals", TotalsRecord("10:07:30", "Stop", 912, 450),
                   "10:07:30    Start " VX_WAVE_DASH " Stop " VX_UNTIL_TOTAL_COUNT
                   " = 912 ,  " VX_TOTAL_TIME "[sec] = 450 \r\n\r\n\r\n"}));

TEST(SettingsRecord, KeepsALongDeviceNameWhole) {
    // 400 characters are far more than a usual device name, so a builder that cuts the line at a
    // small fixed length is caught.
    const std::string name(400, 'x');
    const std::string r = SettingsRecord(1, 1000, name);
    // The three bytes are the full-width colon in UTF-8, which ends the device key. Finding the
    // name between it and the line end shows that nothing was cut at either side.
    EXPECT_NE(r.find("\xef\xbc\x9a" + name + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vx

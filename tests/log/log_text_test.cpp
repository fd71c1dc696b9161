/*
 * Checks the small text pieces from which log paths are made: date and time, the day's folder, the
 * base name and the device tag. They fit together as folder, then "gc-", tag and start time, then
 * ".txt". The tag comes from a device name that may hold anything, so its table is mostly about
 * characters and lengths that a file name cannot take.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "log/cp932.h"
#include "log/device_tag.h"
#include "log/log_folder.h"
#include "log/temp_folder.h"
#include "log/time_text.h"

namespace vx {
namespace {

struct TimeCase {
    LocalTime t;
    TimeForm form;
    const char* expected;
};

class TimeTextTable : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTable, FormatsDateAndTimeOfDay) {
    const auto& c = GetParam();
    EXPECT_EQ(TimeText(c.t, c.form), c.expected);
}

// Month, day and the parts of the time are padded to two digits, but the year is not padded: 812
// stays three digits long.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeTextTable,
    ::testing::Values(TimeCase{{2012, 8, 15, 10, 0, 0}, TimeForm::Date, "2012-08-15"},
                      TimeCase{{2012, 8, 5, 9, 5, 7}, TimeForm::Time, "09:05:07"},
                      TimeCase{{2024, 12, 31, 23, 59, 59}, TimeForm::Time, "23:59:59"},
                      TimeCase{{812, 1, 2, 0, 0, 0}, TimeForm::Date, "812-01-02"}));

TEST(LogFolder, IsGcAndTheStartDayInsideTheProgramFolder) {
    EXPECT_EQ(LogFolderPath("/opt/Tools/Counter/", {2012, 8, 5, 23, 1, 2}),
              "/opt/Tools/Counter/gc20120805");
}

TEST(LogFolder, CreateMakesTheFolderAndAcceptsAnExistingOne) {
    test::TempFolder dir;
    const LocalTime day{2012, 8, 15, 10, 0, 0};
    const std::string path = CreateLogFolder(dir.Slash(), day);
    EXPECT_EQ(path, dir.Slash() + "gc20120815");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // A second measurement on the same day finds the folder already there and must get the same
    // path.
    EXPECT_EQ(CreateLogFolder(dir.Slash(), day), path);
    // A folder that cannot be made is not fatal here; the path still comes back.
    EXPECT_EQ(CreateLogFolder(dir.Slash() + "missing/", day), dir.Slash() + "missing/gc20120815");
}

TEST(LogName, FramesTheTagWithGcAndTheTimeOfStart) {
    EXPECT_EQ(LogBaseName("LineIn(U", {2012, 8, 15, 9, 5, 7}), "gc-LineIn(U-090507");
    // An empty tag leaves both hyphens in place, so the name keeps its form.
    EXPECT_EQ(LogBaseName("", {2012, 8, 15, 9, 5, 7}), "gc--090507");
    EXPECT_EQ(LogFilePath("/p/gc20120815", "gc-abc-100000"), "/p/gc20120815/gc-abc-100000.txt");
}

struct TagCase {
    const char* name;
    const char* expected;
};

class DeviceTagTable : public ::testing::TestWithParam<TagCase> {};

TEST_P(DeviceTagTable, IsASafeFileNameFragmentOfAtMostEightBytes) {
    const auto& c = GetParam();
    const std::string tag = DeviceTag(c.name);
    EXPECT_EQ(tag, c.expected);
    // The limit counts CP932 bytes, not UTF-8 ones: four double-byte characters make 8 here,
    // though they take 12 bytes in UTF-8.
    EXPECT_LE(ToCp932(tag).size(), kDeviceTagBytes);
    EXPECT_EQ(tag.find('/'), std::string::npos);
    // A tag of only dots would name the folder itself or its parent.
    EXPECT_NE(tag, ".");
    EXPECT_NE(tag, "..");
}

// Blanks are dropped before the cut, so "Line In (USB Audio)" still fills all 8 bytes. Slashes and
// control characters become underscores, while dots stay unless the whole tag is "." or "..". A
// character that does not fit whole is left out: "aマイク" stops at 7 bytes because the next one
// would end at byte 9. The cut and the replacement must go by characters, since the second byte of
// a double-byte character can equal a backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceTagTable,
    ::testing::Values(TagCase{"Line In (USB Audio)", "LineIn(U"},  // blanks dropped, 8 bytes
                      TagCase{"   ", ""},                          // only blanks: empty
                      TagCase{"abc", "abc"}, TagCase{"a/b/c", "a_b_c"},
                      TagCase{"../../etc/passwd", ".._.._et"}, TagCase{"tab\there\n", "tab_here"},
                      TagCase{"x\x7fy", "x_y"}, TagCase{".", "_"}, TagCase{"..", "__"},
                      TagCase{". .", "__"},  // the blank goes first, then the dots
                      TagCase{"...x", "...x"},
                      TagCase{"マイク入力", "マイク入"},  // four double-byte characters
                      TagCase{"aマイク入力", "aマイク"},  // the fifth would end inside a character
                      TagCase{"ｶｳﾝﾄ入力", "ｶｳﾝﾄ入力"},    // half-width kana are single bytes
                      TagCase{"ソニー", "ソニー"},        // 0x5C as a trail byte stays
                      TagCase{"Mic\xe3\x80\x80"
                              "Array",
                              "Mic　Arr"}));  // only 0x20 is a blank

}  // namespace
}  // namespace vx

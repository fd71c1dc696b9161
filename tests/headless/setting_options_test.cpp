// The settings options through the real program: each one reaches the run, a malformed value is
// a usage error, and the save at close keeps them in the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "click_recording.h"
#include "log/cp932.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

constexpr const char* kStart = "2024-01-15 10:00:00";

std::vector<std::string> ReplayArgs(const TempFolder& folder, std::vector<std::string> more) {
    std::vector<std::string> args{"--headless", "--fast",      "--input",      folder / "rec.wav",
                                  "--data-dir", folder.path(), "--start-time", kStart};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The settings file as UTF-8 lines without their line ends.
std::vector<std::string> SettingsLines(const TempFolder& folder) {
    std::vector<std::string> lines;
    for (std::string line : Lines(FromCp932(ReadBytes(folder / "rec.wav.ini")))) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string TotalLine(const std::string& out) {
    const auto totals = LinesOfKind(out, "total");
    return totals.empty() ? "" : totals.back();
}

TEST(SettingOptionsRun, EachOptionReachesTheRunAndTheSaveKeepsIt) {
    TempFolder folder;
    // One minute, a click of 20000 every second block: 300 clicks, all positive.
    ASSERT_TRUE(WriteClickRecording(folder / "rec.wav", kFramesPerMinute + 2000,
                                    ClickEveryBlocks(1, 2, 600)));

    const ChildResult plain = RunVextrion(ReplayArgs(folder, {}));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(TotalLine(plain.out).find(" total 300 counts "), std::string::npos) << plain.out;

    const ChildResult run = RunVextrion(ReplayArgs(
        folder,
        {"--threshold", "1234", "--polarity", "inverted", "--shape", "tone", "--dead-time", "40",
         "--dc-offset", "-12", "--trigger-delay", "3", "--factor", "200", "--target", "50"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Inverted, the clicks go down to -20012 and never pass 1234.
    EXPECT_NE(TotalLine(run.out).find(" total 0 counts "), std::string::npos) << run.out;
    const std::vector<std::string> logs = LogFiles(folder.path());
    ASSERT_FALSE(logs.empty());
    const std::string header = FromCp932(ReadBytes(logs.back()));
    EXPECT_NE(header.find("GM管換算係数 = 200"), std::string::npos) << header;
    EXPECT_NE(header.find("定確度ｶｳﾝﾄ値 = 50"), std::string::npos) << header;

    const auto saved = SettingsLines(folder);
    for (const char* line :
         {"パルス形状=0", "極性=1", "トリガー閾値=1234", "トーン不感時間[msec]=40",
          "パルス不感時間[μsec]=500", "トリガー遅延時間[msec]=3", "DCオフセット値=-12",
          "GM管換算係数=200", "定確度カウント値=50"})
        EXPECT_TRUE(Has(saved, line)) << line;

    // The next run starts from the saved file; what it gives anew overrides, the rest stays.
    const ChildResult next = RunVextrion(
        ReplayArgs(folder, {"--polarity", "normal", "--shape", "pulse", "--dead-time", "2.3"}));
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(TotalLine(next.out).find(" total 300 counts "), std::string::npos) << next.out;
    const auto kept = SettingsLines(folder);
    for (const char* line :
         {"パルス形状=1", "極性=0", "トリガー閾値=1234", "トーン不感時間[msec]=40",
          "パルス不感時間[μsec]=2300", "GM管換算係数=200", "定確度カウント値=50"})
        EXPECT_TRUE(Has(kept, line)) << line;

    // A threshold above the clicks finds none of them.
    const ChildResult high = RunVextrion(ReplayArgs(folder, {"--threshold", "20000"}));
    EXPECT_NE(TotalLine(high.out).find(" total 0 counts "), std::string::npos) << high.out;
    // A DC offset that lifts the silence above the threshold counts it, a dead time apart:
    // a pulse every 1092 frames, 661500 / 1092 = 605 in the minute.
    const ChildResult lifted = RunVextrion(
        ReplayArgs(folder, {"--threshold", "1234", "--dc-offset", "1300", "--dead-time", "99"}));
    EXPECT_NE(lifted.out.find(" minute 1 605 cpm "), std::string::npos) << lifted.out;
}

// The factor's box shows the program's value and is not read back into it: ten digits are more
// than the nine the box reads of what the user types.
TEST(SettingOptionsRun, TheFilesFactorIsNotReadBackThroughItsBox) {
    TempFolder folder;
    ASSERT_TRUE(WriteClickRecording(folder / "rec.wav", 30000, ClickEveryBlocks(1, 2, 20)));
    std::ofstream(folder / "rec.wav.ini", std::ios::binary)
        << ToCp932("[SETTING]\r\nGM管換算係数=2147483647\r\n");
    const ChildResult run = RunVextrion(ReplayArgs(folder, {}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> logs = LogFiles(folder.path());
    ASSERT_FALSE(logs.empty());
    const std::string header = FromCp932(ReadBytes(logs.back()));
    EXPECT_NE(header.find("GM管換算係数 = 2147483647"), std::string::npos) << header;
    EXPECT_TRUE(Has(SettingsLines(folder), "GM管換算係数=2147483647"));
}

class MalformedOnTheCommandLine
    : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(MalformedOnTheCommandLine, GivesTheUsageAnd2AndLeavesTheFileAlone) {
    TempFolder folder;
    ASSERT_TRUE(WriteClickRecording(folder / "rec.wav", 30000, ClickEveryBlocks(1, 2, 20)));
    const auto [option, value] = GetParam();
    const ChildResult run = RunVextrion(ReplayArgs(folder, {option, value}));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(std::string(option) + " needs"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: vextrion"), std::string::npos);
    EXPECT_TRUE(LogFiles(folder.path()).empty());
    EXPECT_FALSE(std::ifstream(folder / "rec.wav.ini").good());
}

INSTANTIATE_TEST_SUITE_P(
    EachOption, MalformedOnTheCommandLine,
    ::testing::Values(std::pair{"--threshold", "high"}, std::pair{"--polarity", "neg"},
                      std::pair{"--shape", "square"}, std::pair{"--dead-time", "0,5"},
                      std::pair{"--dc-offset", "-40000"}, std::pair{"--trigger-delay", "12"},
                      std::pair{"--factor", "-3"}, std::pair{"--target", "1e3"}),
    [](const auto& p) {
        std::string name = std::string(p.param.first).substr(2);
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

}  // namespace

}  // namespace vx::test

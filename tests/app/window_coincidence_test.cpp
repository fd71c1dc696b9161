// The window with --coincidence: the two tubes' pass behind the same meter, its file beside the
// log and its figures in the status line.
#include <filesystem>

#include "support/two_tubes.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

class WindowTubes : public WindowTest {};

// Starts the two-tube pass, feeds it slightly over a minute of planned clicks, then checks the
// status line while counting still runs and the file after Stop.
TEST_F(WindowTubes, AMinuteOfTwoTubesReachesTheStatusLineAndTheFile) {
    ASSERT_EQ(StartUp({"--coincidence", "--threshold", "5000"}), StartupResult::Capturing);
    Click(Control::StartButton);
    TwoTubePlan plan;
    // A minute is 661,500 frames (60 s at 11,025 a second). The two spare blocks' worth lets the
    // 601 blocks fed below run past the minute's end, which closes it.
    plan.frames = 661'500 + 2 * 1103;
    plan.leftCpm = 400;
    plan.rightCpm = 300;
    plan.truePairs = 20;
    plan.chanceFree = true;
    const TwoTubeClicks clicks = PlanClicks(plan);
    TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    CaptureBlock block;
    for (int b = 0; b < 601; ++b) {
        stream.Next(block);
        Feed(block);
    }
    // The status text is read only after the event loop has had time to refresh it.
    Spin(50);
    const std::string status = window->statusLine().text().toStdString();
    EXPECT_NE(status.find("Tubes L "), std::string::npos) << status;
    EXPECT_NE(status.find(" net "), std::string::npos) << status;
    Click(Control::StopButton);
    const std::string csv = LogPath().substr(0, LogPath().size() - 4) + "-coincidence.csv";
    const std::string rows = ReadWholeFile(csv);
    EXPECT_EQ(rows.substr(0, rows.find('\n')),
              "time,minute,left,right,coincidences,delayed,expected_accidentals,net,net_low,"
              "net_high");
    // Two newlines mean the header and one row: the begun second minute adds none.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);
}

}  // namespace
}  // namespace vx::test

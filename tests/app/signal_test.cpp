// SIGTERM, SIGINT and SIGHUP close the window like its close box.
#include <csignal>

#include "log/cp932.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

class SignalCloseTest : public WindowTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, SignalCloseTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_P(SignalCloseTest, RunsTheClosingSequenceDuringAMeasurement) {
    Make({}, [](WindowSetup& s) { s.watchSignals = true; });
    ASSERT_EQ(window->Startup(), StartupResult::Capturing);
    Click(Control::StartButton);
    Feed(ClickBlock(1), 5);
    // The test only sees the close by running the event loop, so it spins for up to 200 rounds,
    // stopping once the window is closed.
    ASSERT_EQ(raise(GetParam()), 0);
    for (int i = 0; i < 200 && !window->closed(); ++i) Spin(5);
    ASSERT_TRUE(window->closed());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(window->log().IsOpen());
    // Five blocks of one click each give 4, not 5: a block's clicks are counted when the next
    // block arrives, and the fifth has no successor.
    EXPECT_NE(LogBytes().find(ToCp932("Start ～ Stop までの　総カウント数 = 4 ")),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.File("LineIn(U.ini")));
    EXPECT_TRUE(viewer.opened.empty());
}

}  // namespace
}  // namespace vx::test

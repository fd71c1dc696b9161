// Start, ReStart and Stop driven through the window's buttons, with made clicks from the device.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "log/cp932.h"
#include "log/log_writer.h"
#include "support/file_size_limit.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Drives whole measurements through the window's buttons and commands and reads the outcome back
// from panels, log bytes, timer periods, message boxes and the viewer. The fixtures bring the
// window to the capturing state, a test then clicks Start and feeds made blocks of clicks, and
// Stop, ReStart or closing ends the run. A block lasts a tenth of a second, so 600 make a minute,
// and its clicks are counted one block late. Log text is compared as CP932 bytes, with a zero byte
// after each record. The second fixture blocks the log folder to show that measuring goes on
// without a file.
const std::string kHeader = "Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< 2012-08-15 >\r\n" +
                            std::string(1, '\0') + "File name : gc-LineIn(U-100000.txt\r\n" +
                            std::string(1, '\0') +
                            "-------------------------------------------\r\n"
                            "  GM管換算係数 = 150\r\n"
                            "  定確度ｶｳﾝﾄ値 = 100\r\n"
                            "  入力デバイス：Line In (USB Audio)\r\n"
                            " -------------------------------------------\r\n\r\n" +
                            std::string(1, '\0');

// The log is CP932, so the UTF-8 search text is converted first. std::string::find also looks past
// the zero bytes between records, where a C string search would stop at the first.
bool Contains(const std::string& bytes, const std::string& utf8) {
    return bytes.find(ToCp932(utf8)) != std::string::npos;
}

class MeasurementTest : public WindowTest {
  protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests can rely on a
    // capturing window.
    void SetUp() override { ASSERT_EQ(StartUp(), StartupResult::Capturing); }
};

TEST_F(MeasurementTest, StartCreatesTheLogWithItsHeaderAndSetsTheButtons) {
    Click(Control::StartButton);
    EXPECT_TRUE(window->meter().state.measuring);
    EXPECT_FALSE(Enabled(Control::StartButton));
    EXPECT_TRUE(Enabled(Control::ReStartButton));
    EXPECT_TRUE(Enabled(Control::StopButton));
    EXPECT_EQ(Text(Control::LogLabel), "Saving to :");
    EXPECT_EQ(Text(Control::LogNameLine), " gc-LineIn(U-100000.txt");
    EXPECT_EQ(Text(Control::MinuteListPanel), "Now measuring -->\n");
    EXPECT_EQ(Text(Control::IntervalLine), " Σ0.000 [sec] / ( 0 [count] )");
    EXPECT_EQ(LogPath(), folder.File("gc20120815/gc-LineIn(U-100000.txt"));
    // Compares the whole file, so Start must write the header and nothing after it.
    EXPECT_EQ(LogBytes(), ToCp932(kHeader));
    EXPECT_TRUE(messages.shown.empty());
}

// The detector scans the middle of the last three blocks, so a block's clicks are counted with
// the next block: n blocks of clicks since Start count n - 1 blocks' worth.
TEST_F(MeasurementTest, AMinuteOfClicksReachesThePanelsAndTheRunsReachTheLog) {
    Click(Control::StartButton);
    Feed(ClickBlock(2), 599);
    // 599 blocks count 598 blocks' worth, 598 * 2 = 1196, and 59.9 seconds are shown as 59.
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 1196 / ( 59 [sec] ) ");
    EXPECT_EQ(Text(Control::MinuteListPanel), "Now measuring -->\n");
    Feed(ClickBlock(2), 1);
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 1198 / ( 60 [sec] ) ");
    // The 600th block completes the minute: 599 * 2 = 1198 counts, and 1198 / 150, the factor
    // named in the header, is 7.9867.
    EXPECT_EQ(Text(Control::MinuteListPanel), "1      1198      7.9867\n");
    EXPECT_EQ(window->station().plotter.positions().graphMinute, 1);
    // Eleven runs of 100 counts: the first ten make one record, while the minute makes none.
    const std::string log = LogBytes();
    EXPECT_TRUE(Contains(log, "10:00:00　　 -> "));
    EXPECT_FALSE(Contains(log, "　　 == "));
    // Three zero bytes come from the header and the fourth from the single record of runs.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\0'), 4);
}

TEST_F(MeasurementTest, ReStartBreaksIntoTheSameFileAndKeepsStartDisabled) {
    Click(Control::StartButton);
    Feed(ClickBlock(1), 30);
    const std::string path = LogPath();
    Click(Control::ReStartButton);
    EXPECT_EQ(LogPath(), path);
    EXPECT_TRUE(window->log().IsOpen());
    EXPECT_TRUE(window->meter().state.measuring);
    EXPECT_FALSE(Enabled(Control::StartButton));
    EXPECT_EQ(Text(Control::FixedCountFrame), " 定確度計測 ave.=    -   μSv/h ");
    const std::string log = LogBytes();
    EXPECT_TRUE(Contains(log, "    Break [CPM]    == average = "));
    // 30 blocks are 3 seconds and count 29 clicks, the last block's click being still outstanding.
    EXPECT_TRUE(Contains(log, "Start ～ Break までの　総カウント数 = 29 ,  総時間[sec] = 3 "));
}

TEST_F(MeasurementTest, StopWritesTheSummaryClosesTheLogAndHandsItToTheViewer) {
    Click(Control::StartButton);
    Feed(ClickBlock(1), 25);
    Click(Control::StopButton);
    EXPECT_FALSE(window->meter().state.measuring);
    EXPECT_FALSE(window->log().IsOpen());
    EXPECT_TRUE(Enabled(Control::StartButton));
    EXPECT_FALSE(Enabled(Control::ReStartButton));
    EXPECT_FALSE(Enabled(Control::StopButton));
    EXPECT_EQ(Text(Control::LogLabel), "Saved :");
    EXPECT_TRUE(Enabled(Control::LogLabel));
    const std::string log = LogBytes();
    // 25 blocks give 24 counts, and 2.5 seconds are written as 2.
    EXPECT_TRUE(Contains(log, "Start ～ Stop までの　総カウント数 = 24 ,  総時間[sec] = 2 "));
    EXPECT_EQ(log.substr(log.size() - 7), "\r\n\r\n\r\n" + std::string(1, '\0'));
    // Header, three summary records; one zero byte after each record and nowhere else.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\0'), 6);
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0], LogPath());
    // Counting goes on after Stop.
    Feed(ClickBlock(1), 1);
    EXPECT_FALSE(window->meter().state.measuring);
}

TEST_F(MeasurementTest, LogLabelBlinksEvery500MsFromStartToStop) {
    QtWindowOps& ops = window->ops();
    // A period of -1 stands for a timer that is not running.
    EXPECT_EQ(ops.TimerPeriod(kBlinkTimerId), -1);
    Click(Control::StartButton);
    EXPECT_EQ(ops.TimerPeriod(kBlinkTimerId), 500);
    EXPECT_TRUE(Enabled(Control::LogLabel));
    // Ticks are delivered by direct calls, so the test does not wait for real time to pass.
    window->OnTimer(kBlinkTimerId);
    EXPECT_FALSE(Enabled(Control::LogLabel));
    window->OnTimer(kBlinkTimerId);
    EXPECT_TRUE(Enabled(Control::LogLabel));
    // The third tick leaves the label disabled, so the check after Stop proves that Stop enables
    // it again whatever the blink's phase.
    window->OnTimer(kBlinkTimerId);
    Click(Control::StopButton);
    EXPECT_EQ(ops.TimerPeriod(kBlinkTimerId), -1);
    EXPECT_TRUE(Enabled(Control::LogLabel));
    // Another timer's tick is not the blink.
    window->OnTimer(kBlinkTimerId + 1);
    EXPECT_TRUE(Enabled(Control::LogLabel));
}

TEST_F(MeasurementTest, ClosingDuringAMeasurementSummarisesClosesTheLogAndSavesNoViewer) {
    Click(Control::StartButton);
    Feed(ClickBlock(1), 12);
    window->close();
    EXPECT_TRUE(window->closed());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(window->log().IsOpen());
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->closes, 1);
    // Unlike Stop, closing does not hand the log to the viewer, though it writes the same kind of
    // summary: 12 blocks give 11 counts in 1 second.
    EXPECT_TRUE(viewer.opened.empty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(
        Contains(LogBytes(), "Start ～ Stop までの　総カウント数 = 11 ,  総時間[sec] = 1 "));
    EXPECT_TRUE(fs::exists(folder.File("LineIn(U.ini")));
    // The closed window does not answer its controls or the device any more.
    Click(Control::StartButton);
    EXPECT_FALSE(window->meter().state.measuring);
    EXPECT_EQ(window->ops().TimerPeriod(kBlinkTimerId), -1);
}

TEST_F(MeasurementTest, ExitFromTheMenuRunsTheClosingSequence) {
    window->OnCommand(kIdMenuExit, kNotifyClicked);
    EXPECT_TRUE(window->closed());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MeasurementTest, CommandsActOnlyOnTheirNotificationCodes) {
    window->OnCommand(kIdStart, kNotifySelChange);
    EXPECT_FALSE(window->meter().state.measuring);
    window->OnCommand(kIdStart, kNotifyClicked);
    EXPECT_TRUE(window->meter().state.measuring);
    // 7 is not an entry of the target list, so a command that wrongly read the list would
    // overwrite it. The selection change below does read it and brings back the selected 100.
    window->meter().settings.fixedCountTarget = 7;
    window->OnCommand(kIdTargetCount, kNotifyClicked);
    EXPECT_EQ(window->meter().settings.fixedCountTarget, 7);
    window->OnCommand(kIdTargetCount, kNotifySelChange);
    EXPECT_EQ(window->meter().settings.fixedCountTarget, 100);
}

TEST_F(MeasurementTest, AFailedWriteIsShownAfterTheBatchThatCausedItNeverInsideIt) {
    Click(Control::StartButton);
    ASSERT_TRUE(window->log().IsOpen());
    {
        // Created after Start, so the log is already open with its header and the limit meets the
        // writes of the batch. The inner braces end its life before the messages are checked.
        const FileSizeLimit noRoom(0);
        // Five minutes of blocks in one batch: the data file's rows and the 5-minute record fail
        // inside it.
        device->Push(ClickBlock(1), 3001);
        // Called directly, this handles the batch without returning to the event loop, so posted
        // notices must wait until Spin().
        window->DrainCapture();
        EXPECT_EQ(window->meter().state.minutesTotal, 5);
        EXPECT_TRUE(messages.shown.empty());  // no box opened inside the engine
        Spin(50);                             // the posted notices
    }
    ASSERT_EQ(messages.shown.size(), 2u);  // one per file, however many writes failed
    // rfind() with position 0 can match only at the very start, so this tests for a prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(messages.shown[0].text.rfind("Data file: cannot write", 0), 0u)
        << messages.shown[0].text;
    EXPECT_EQ(messages.shown[1].text.rfind("Fail to write the log file.", 0), 0u)
        << messages.shown[1].text;
    // The status line counts each loss where the boxes do not: five minute rows in the data file,
    // one 5-minute record in the log.
    const QString status = window->statusLine().text();
    EXPECT_NE(status.indexOf("Log: 1 record(s) not saved"), -1) << status.toStdString();
    EXPECT_NE(status.indexOf("Data file: 5 line(s) not saved"), -1) << status.toStdString();
}

// A log file that cannot be created: a file stands where the dated log folder should be.
class UncreatableLogTest : public WindowTest {
  protected:
    void SetUp() override {
        // The temporary stream is closed at the end of this statement, so the file exists before
        // the window starts, and a directory of the same name cannot be made.
        std::ofstream(folder.File("gc20120815")) << "in the way";
        ASSERT_EQ(StartUp(), StartupResult::Capturing);
    }
};

TEST_F(UncreatableLogTest, StartWarnsAndTheMeasurementRunsOnWithoutAFile) {
    Click(Control::StartButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "データ保管用ファイルを準備できません (400)");
    EXPECT_EQ(messages.shown[0].caption, "");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(messages.shown[0].owned);
    EXPECT_TRUE(window->meter().state.measuring);
    // Start stays enabled here, whereas it is disabled once a log file has been created.
    EXPECT_TRUE(Enabled(Control::StartButton));
    EXPECT_TRUE(Enabled(Control::ReStartButton));
    EXPECT_TRUE(Enabled(Control::StopButton));
    EXPECT_EQ(Text(Control::LogLabel), "Saving to :");
    EXPECT_EQ(window->ops().TimerPeriod(kBlinkTimerId), 500);
    EXPECT_FALSE(window->log().IsOpen());
    EXPECT_NE(window->statusLine().text().indexOf("gc-LineIn(U-100000.txt"), -1);

    Feed(ClickBlock(1), 600);
    // 600 blocks count 599 clicks, and 599 / 150 is 3.9933, the same arithmetic as with a log
    // file.
    EXPECT_EQ(Text(Control::MinuteListPanel), "1      599      3.9933\n");
    EXPECT_FALSE(fs::exists(LogPath()));
    Click(Control::StopButton);
    // The viewer is still handed the name; what it makes of a missing file is its affair.
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0], LogPath());
}

TEST_F(UncreatableLogTest, BlocksAreCountedWhileTheWarningIsOpen) {
    // Stays at -1 if the warning never opens, so the check below cannot pass by accident.
    int countedInside = -1;
    // Has to be set before the click, because the warning opens inside the handling of Start.
    // Spin() runs the event loop there, for up to 100 rounds, until all four blocks are delivered.
    messages.whileOpen = [&] {
        device->Push(ClickBlock(1), 3);
        device->Push(QuietBlock());
        for (int i = 0; i < 100 && device->delivered < 4; ++i) Spin(5);
        countedInside = static_cast<int>(window->meter().state.totalCount);
    };
    Click(Control::StartButton);
    // The quiet fourth block pushes the third block's click through the one-block delay, so all 3
    // clicks are counted before the box closes.
    EXPECT_EQ(countedInside, 3);
    EXPECT_EQ(device->delivered, 4u);
}

}  // namespace
}  // namespace vx::test

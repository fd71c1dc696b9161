// The Qt window-operations layer on its own controls.
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "window_fixture.h"

namespace vx::test {
namespace {

// Each test gets a fresh window from SetUp and works through ops() on that window's real widgets,
// so a change made through the layer can be checked on the widget itself or read back through the
// layer.
class WindowOpsTest : public WindowTest {
  protected:
    void SetUp() override { Make(); }
    QtWindowOps& ops() { return window->ops(); }
};

TEST_F(WindowOpsTest, TextsReplaceTheWholeTextOfEveryKindAndReadBackInCharacters) {
    // Leading spaces, the full-width space and the closing line feed must all come back, so the
    // comparison is exact and nothing may be trimmed.
    const std::pair<Control, std::string> cases[] = {
        {Control::TitleFrame, " 2012-08-15 ( Inp.Device : 入力 )"},
        {Control::MinuteCountLine, " Count = 12"},
        {Control::StartButton, "Start"},
        {Control::FactorEdit, "150"},
        {Control::MinuteHistoryBox, "time       　 μSv/hr\n"},
    };
    for (const auto& [control, text] : cases) {
        ops().SetText(control, text);
        EXPECT_EQ(ops().Text(control, 1000), text);
    }
    // The limit counts characters, not UTF-8 bytes: each of these takes three bytes, so a limit of
    // 3 returns nine bytes of text, where a byte limit would return only the first character.
    ops().SetText(Control::IntervalLine, "定確度計測");
    EXPECT_EQ(ops().Text(Control::IntervalLine, 3), "定確度");
    EXPECT_EQ(ops().Text(Control::IntervalLine, 0), "");
}

TEST_F(WindowOpsTest, RecordLineEndsShowAsLineFeeds) {
    ops().SetText(Control::RunHistoryBox, "a\r\nb\r\n");
    EXPECT_EQ(ops().Text(Control::RunHistoryBox, 100), "a\nb\n");
}

TEST_F(WindowOpsTest, AHistoryBoxFollowsItsNewestLineUnlessTheReaderScrolledBack) {
    auto* box = qobject_cast<QPlainTextEdit*>(window->controls()[Control::MinuteHistoryBox]);
    window->show();
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    ops().SetText(Control::MinuteHistoryBox, text);
    QScrollBar* bar = box->verticalScrollBar();
    // With nothing to scroll, value and maximum would both be 0 and the next check would pass
    // without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Off the bottom, as after a reader scrolled back; replacing the whole text with one line more
    // must then keep position 3.
    bar->setValue(3);
    ops().SetText(Control::MinuteHistoryBox, text + "line 60\r\n");
    EXPECT_EQ(bar->value(), 3);
}

TEST_F(WindowOpsTest, CheckingOneRadioLeavesItsPartnerAlone) {
    // Qt makes radio buttons of one parent exclusive by default: checking the second would clear
    // the first, and the checked one could not be cleared by itself. Both directions are tried
    // here.
    ops().SetChecked(Control::ToneRadio, true);
    ops().SetChecked(Control::PulseRadio, true);
    EXPECT_TRUE(ops().IsChecked(Control::ToneRadio));
    EXPECT_TRUE(ops().IsChecked(Control::PulseRadio));
    ops().SetChecked(Control::ToneRadio, false);
    ops().SetChecked(Control::PulseRadio, false);
    EXPECT_FALSE(ops().IsChecked(Control::ToneRadio));
    EXPECT_FALSE(ops().IsChecked(Control::PulseRadio));
}

TEST_F(WindowOpsTest, SelectionTakesAnIndexOrNone) {
    ops().SetSelection(Control::TargetCountCombo, 6);
    EXPECT_EQ(ops().Selection(Control::TargetCountCombo), 6);
    ops().SetSelection(Control::TargetCountCombo, -1);
    EXPECT_EQ(ops().Selection(Control::TargetCountCombo), -1);
    // Index 6 was accepted above, but 7 gives no selection instead of being clamped to 6.
    ops().SetSelection(Control::TargetCountCombo, 7);
    EXPECT_EQ(ops().Selection(Control::TargetCountCombo), -1);
    // A control without a list answers -1 too, the same as an empty selection.
    EXPECT_EQ(ops().Selection(Control::StartButton), -1);
}

TEST_F(WindowOpsTest, StatusLineJoinsTheFieldsThatHaveText) {
    ops().ShowStatus(StatusField::Input, "Input device 0: Mic");
    ops().ShowStatus(StatusField::LostSamples, "Samples lost: 4410 bytes (1 blocks)");
    EXPECT_EQ(window->statusLine().text(),
              QStringLiteral("Input device 0: Mic   |   Samples lost: 4410 bytes (1 blocks)"));
    // An empty text takes the field out together with its separator.
    ops().ShowStatus(StatusField::LostSamples, "");
    EXPECT_EQ(window->statusLine().text(), QStringLiteral("Input device 0: Mic"));
}

TEST_F(WindowOpsTest, TimersRestartAndStopByTheirId) {
    ops().StartTimer(kBlinkTimerId, 500);
    // Starting a running id replaces its period, 500 by 250; a stopped timer reports -1.
    ops().StartTimer(kBlinkTimerId, 250);
    EXPECT_EQ(ops().TimerPeriod(kBlinkTimerId), 250);
    ops().StopTimer(kBlinkTimerId);
    EXPECT_EQ(ops().TimerPeriod(kBlinkTimerId), -1);
    ops().StopTimer(42);  // never started
}

TEST_F(WindowOpsTest, ShellOpenGoesToTheViewer) {
    // The path arrives as one string, its space neither quoted nor escaped.
    ops().OpenWithShell("/tmp/x y.txt");
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0], "/tmp/x y.txt");
}

}  // namespace
}  // namespace vx::test

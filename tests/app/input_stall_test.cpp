// The watchdog on a live input device that stops delivering sound mid-run.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "log/cp932.h"
#include "settings/dialog/settings_dialog.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

// Counts the settings dialogs and works them instead of running their loop.
class CountingDialogs final : public DialogRunner {
  public:
    // Never enters the dialog's own event loop, so a test is not blocked by a modal dialog. The
    // count goes up before the script runs, so a script sees 1 while it works the first settings
    // dialog.
    void Run(QDialog& dialog) override {
        if (dynamic_cast<SettingsDialog*>(&dialog)) ++settingsDialogs;
        owners.push_back(dialog.parentWidget());
        if (script) script(dialog);
    }
    std::function<void(QDialog&)> script;
    std::vector<QWidget*> owners;
    int settingsDialogs = 0;
};

constexpr const char* kStoppedStatus =
    "Input device stopped: Mic A — no sound for 3.0 s (the device or its sound server stopped); "
    "choose a device in Setting";

class InputStallTest : public WindowTest {
  protected:
    void SetUp() override {
        // The runner and the device names have to be in the setup before the window starts. The
        // order of the names matters: "Line B" is index 1, which a later test chooses.
        ASSERT_EQ(StartUp({},
                          [this](WindowSetup& s) {
                              s.dialogs = &dialogs;
                              static_cast<ScriptedDevice&>(*s.input).names = {"Mic A", "Line B"};
                          }),
                  StartupResult::Capturing);
    }
    // The watchdog's looks, one a second of the clock, with `blocks` arriving before each.
    void Tick(int seconds, int blocks = 0) {
        // Blocks are pushed before the clock moves and the look comes last, so each look finds the
        // sound of the second it closes. The tests call the check themselves on a scripted clock,
        // so 3 s of silence takes no real time.
        for (int i = 0; i < seconds; ++i) {
            if (blocks > 0) device->Push(QuietBlock(), blocks);
            clock.Advance(1000);
            window->CheckInputStall();
        }
    }
    std::string Status() const { return window->statusLine().text().toStdString(); }
    // Relies on the untranslated English wording of the report, as in kStoppedStatus.
    bool Reported() const { return Status().find("stopped") != std::string::npos; }

    CountingDialogs dialogs;
};

TEST_F(InputStallTest, SilenceOf3sIsToldOnceWithTheSettingsOfferedAndClearedOnReturn) {
    // The look that sees the last blocks starts the 3 s.
    Tick(1, 10);
    const std::string before = Status();
    // Two seconds after the look that saw the blocks, still below the limit; the next look makes
    // it exactly 3.0 s, the figure in the status text.
    Tick(2);
    EXPECT_FALSE(Reported());
    EXPECT_TRUE(messages.shown.empty());
    Tick(1);
    EXPECT_NE(Status().find(kStoppedStatus), std::string::npos) << Status();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("stopped delivering sound"), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find("settings"), std::string::npos);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(messages.shown[0].owned);
    EXPECT_EQ(dialogs.settingsDialogs, 1);
    EXPECT_EQ(dialogs.owners[0], window.get());
    // Once per loss, however long it lasts.
    Tick(10);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(dialogs.settingsDialogs, 1);
    // The sound comes back: the report goes, the watch is armed again.
    Tick(1, 10);
    EXPECT_FALSE(Reported());
    // The whole status line must be back as it was, not merely rid of the report.
    EXPECT_EQ(Status(), before);
    // The limit counts from the look that saw the returned sound, so three more silent looks bring
    // a second message and a second dialog.
    Tick(3);
    EXPECT_TRUE(Reported());
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(dialogs.settingsDialogs, 2);
}

TEST_F(InputStallTest, AnotherDeviceChosenInTheOfferedDialogIsWatchedAnew) {
    // Runs inside the look that reports the loss, so the device is changed while CheckInputStall
    // is still on the stack.
    dialogs.script = [this](QDialog& d) {
        if (dialogs.settingsDialogs > 1) return;  // the second offer is cancelled
        auto& settings = dynamic_cast<SettingsDialog&>(d);
        auto* combo = qobject_cast<QComboBox*>(settings.control(DialogControl::DeviceCombo));
        // An ASSERT here leaves only the lambda; the test body then fails on the device index it
        // checks afterwards.
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(1);
        settings.button(1)->click();
    };
    Tick(1, 5);
    Tick(3);
    ASSERT_EQ(dialogs.settingsDialogs, 1);
    EXPECT_EQ(device->openIndex, 1);
    // The reopen happened within the third look, so the report about Mic A is already gone when
    // Tick returns.
    EXPECT_FALSE(Reported());
    EXPECT_NE(Status().find("Line B"), std::string::npos) << Status();
    // The new device is given its 3 s from the reopen, and is told of when it stays silent.
    Tick(2);
    EXPECT_FALSE(Reported());
    Tick(1);
    EXPECT_NE(Status().find("Input device stopped: Line B"), std::string::npos) << Status();
    // One message for each device's loss: the first was for Mic A, this one for Line B.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("Line B"), std::string::npos);
    EXPECT_EQ(dialogs.settingsDialogs, 2);
}

TEST_F(InputStallTest, AMeasurementRunsOnAndStopSumsItUpWithNoInventedRecords) {
    Click(Control::StartButton);
    Feed(ClickBlock(1), 20);
    // One look more than the 3 s need, in case the first look only takes note of the blocks just
    // fed.
    Tick(4);
    ASSERT_TRUE(Reported());
    EXPECT_TRUE(window->meter().state.measuring);
    EXPECT_TRUE(window->log().IsOpen());
    Click(Control::StopButton);
    const std::string log = LogBytes();
    EXPECT_NE(log.find(ToCp932("Start ～ Stop までの　総カウント数 = 19 ")), std::string::npos);
    // Header and three summary records, nothing for the silent seconds.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\0'), 6);
}

TEST_F(InputStallTest, ASettingsDialogAlreadyOpenIsNotOpenedAgain) {
    // The silence passes while the dialog is open: the menu command calls Run, which calls this
    // script, which makes the looks. The test on the count keeps a wrongly opened second dialog
    // from ticking again and nesting further.
    dialogs.script = [this](QDialog&) {
        if (dialogs.settingsDialogs == 1) Tick(3);
    };
    Tick(1, 5);
    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    // The loss is still told by message and status line; only the second dialog is held back.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(dialogs.settingsDialogs, 1);
    EXPECT_TRUE(Reported());
}

TEST_F(InputStallTest, TheWatchdogLooksEverySecondUntilTheWindowCloses) {
    auto* timer = window->findChild<QTimer*>("inputStallTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The same step as Tick uses, so the silent seconds counted in the other tests match the real
    // timer's looks.
    EXPECT_EQ(timer->interval(), 1000);
    window->RunClosing();
    EXPECT_FALSE(timer->isActive());
}

// One situation that must not be reported: before each of `looks` looks, `blocksPerLook` blocks
// arrive and the clock moves on by `lookMs`.
struct QuietCase {
    const char* name;
    bool live;
    int blocksPerLook;
    uint32_t lookMs;
    int looks;
};

class InputStallQuietTest : public InputStallTest,
                            public ::testing::WithParamInterface<QuietCase> {};

TEST_P(InputStallQuietTest, IsNoStoppedDevice) {
    const QuietCase& c = GetParam();
    // Set after startup, so the device was opened with the fixture's setting and changes only for
    // the looks below.
    device->live = c.live;
    Feed(QuietBlock(), 5);
    // Does not use Tick, whose step is fixed at one second; the stalled cases need a single jump
    // of 9 s.
    for (int i = 0; i < c.looks; ++i) {
        if (c.blocksPerLook > 0) device->Push(QuietBlock(), c.blocksPerLook);
        clock.Advance(c.lookMs);
        window->CheckInputStall();
    }
    EXPECT_FALSE(Reported()) << Status();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialogs.settingsDialogs, 0);
}

// Every row passes well over 3 s in total: ten looks of 1 s, or one of 9 s. The waiting blocks
// keep the steady rate, 10 a second, so 9 s leave 90. The last row has no blocks at all, yet a
// single late look must not count as a silent device, since the gap may be the window's own.
INSTANTIATE_TEST_SUITE_P(
    Table, InputStallQuietTest,
    ::testing::Values(QuietCase{"ARecordingAtItsEnd", false, 0, 1000, 10},
                      QuietCase{"SteadyBlocks", true, 10, 1000, 10},
                      // The window itself did not run for 9 s; the blocks wait in the ring.
                      QuietCase{"AStalledGuiThreadWithBlocksWaiting", true, 90, 9000, 1},
                      QuietCase{"AStalledGuiThreadAlone", true, 0, 9000, 1}),
    [](const ::testing::TestParamInfo<QuietCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace vx::test

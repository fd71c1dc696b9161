// The menu's settings dialog, About box and readme, run without waiting on a real dialog.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>
#include <fstream>
#include <functional>

#include "app/history_window.h"
#include "settings/dialog/about_box.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/dialog/ui_text.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

// Works the dialog it is given instead of running its loop.
class ScriptedDialogs final : public DialogRunner {
  public:
    // Returns as soon as the script has run, so a menu command sent by a test comes back with the
    // dialog already over. The counts and the owner are recorded before the script, so they hold
    // whatever the script does to the dialog.
    void Run(QDialog& dialog) override {
        ++runs;
        if (dynamic_cast<AboutBox*>(&dialog)) ++aboutBoxes;
        if (dynamic_cast<SettingsDialog*>(&dialog)) ++settingsDialogs;
        // The owner is the main window, so the dialog is modal over it.
        owners.push_back(dialog.parentWidget());
        // With no script set the dialog is neither accepted nor rejected and the call just
        // returns, which is enough for the About test.
        if (script) script(dialog);
    }
    std::function<void(QDialog&)> script;
    std::vector<QWidget*> owners;
    int runs = 0, aboutBoxes = 0, settingsDialogs = 0;
};

// Starts the window with the scripted runner in place of real dialog loops. A test sets
// `dialogs.script`, sends a menu command through OnCommand, and then reads what the dialog left in
// the meter, the device and the controls.
class DialogsTest : public WindowTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(StartUp({},
                          [this](WindowSetup& s) {
                              s.dialogs = &dialogs;
                              // A data folder apart from `folder`, so the tests can tell the
                              // settings file, expected here, from the readme, expected in
                              // `folder`.
                              s.dataFolder = data.Slash();
                              // Two names, so that index 1 is a real second choice. They have to
                              // be set before the start goes on to open the device.
                              static_cast<ScriptedDevice&>(*s.input).names = {"Mic A", "Line B"};
                          }),
                  StartupResult::Capturing);
    }
    // Casting to a reference throws std::bad_cast when the dialog is of another kind, so a script
    // run on the wrong dialog cannot pass unnoticed.
    static SettingsDialog& Settings(QDialog& d) { return dynamic_cast<SettingsDialog&>(d); }
    static void Choose(SettingsDialog& d, DialogControl control, int index) {
        auto* combo = qobject_cast<QComboBox*>(d.control(control));
        // A failed ASSERT leaves this helper alone, not the calling script, which goes on to its
        // button click; the test is still marked as failed.
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
    }

    TempFolder data;
    ScriptedDialogs dialogs;
};

TEST_F(DialogsTest, OkWithAnotherDeviceReopensTheCaptureOnIt) {
    dialogs.script = [](QDialog& d) {
        Choose(Settings(d), DialogControl::DeviceCombo, 1);
        // Buttons are fetched by number: 1 is OK, 2 is Cancel and 1000 is "Default".
        Settings(d).button(1)->click();
    };
    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    EXPECT_EQ(dialogs.settingsDialogs, 1);
    EXPECT_EQ(dialogs.owners[0], window.get());
    EXPECT_EQ(window->meter().settings.deviceIndex, 1);
    EXPECT_EQ(device->openIndex, 1);
    // One open from the start and one from OK.
    EXPECT_EQ(device->opens, 2);
    EXPECT_EQ(window->meter().names.deviceName, "Line B");
    EXPECT_EQ(Text(Control::TitleFrame), " 2012-08-15 ( Inp.Device : Line B )");
    // The settings file follows the device, in the data folder.
    EXPECT_EQ(window->meter().names.settingsFilePath, data.File("LineB.ini"));
    EXPECT_NE(window->statusLine().text().indexOf("Line B"), -1);
    // Counting has to work on the reopened device as well: two clicks fed after the change give "
    // Count = 2".
    Feed(ClickBlock(2));
    Feed(QuietBlock());
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 2");
}

TEST_F(DialogsTest, OkOnADeviceThatFailsToOpenSaysSoOnce) {
    dialogs.script = [this](QDialog& d) {
        // Set inside the script because the start has already opened the device by then, so the
        // failure hits the reopening alone. No other device is chosen, so this also shows that OK
        // opens the device again when the choice stays the same.
        device->failOpen = true;
        Settings(d).button(1)->click();
    };
    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Fail to open Wave In device. (400)");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_NE(window->statusLine().text().indexOf("not opened"), -1);
}

TEST_F(DialogsTest, HoweverTheDialogEndsTheConditionControlsFollowTheRecord) {
    // "Default" acts at once; Cancel then takes nothing back, and the main window's edit shows
    // the default factor afterwards.
    window->meter().settings.conversionFactor = 330;
    // The factor starts at 330, "Default" sets 150, and Cancel leaves 150 standing. Neither button
    // reopens the capture, so `opens` stays at the 1 from the start.
    dialogs.script = [](QDialog& d) {
        Settings(d).button(1000)->click();
        Settings(d).button(2)->click();
    };
    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    EXPECT_EQ(window->meter().settings.conversionFactor, 150);
    EXPECT_EQ(Text(Control::FactorEdit), "150");
    EXPECT_EQ(device->opens, 1);
}

TEST_F(DialogsTest, CaptureGoesOnWhileTheDialogIsOpen) {
    dialogs.script = [this](QDialog&) {
        // Two blocks of one click each and a quiet one make three deliveries and a total of 2.
        // They are pushed from inside the script, while the settings command has not yet returned.
        device->Push(ClickBlock(1), 2);
        device->Push(QuietBlock());
        // The events have to be worked here for the blocks to arrive. The loop ends at the third
        // delivery, and after 100 rounds at the latest, so a stalled capture fails the checks
        // below instead of hanging the test.
        for (int i = 0; i < 100 && device->delivered < 3; ++i) Spin(5);
    };
    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    EXPECT_EQ(device->delivered, 3u);
    EXPECT_EQ(window->meter().state.totalCount, 2);
}

TEST_F(DialogsTest, AboutShowsTheBoxAndChangesNothing) {
    // A copy of the whole settings record, so a change to any field that its comparison covers is
    // noticed.
    const CounterSettings before = window->meter().settings;
    window->OnCommand(kIdMenuAbout, kNotifyClicked);
    ASSERT_EQ(dialogs.runs, 1);
    EXPECT_EQ(dialogs.aboutBoxes, 1);
    EXPECT_EQ(dialogs.owners[0], window.get());
    EXPECT_EQ(window->meter().settings, before);
}

TEST_F(DialogsTest, ReadmeBesideTheProgramGoesToTheViewer) {
    window->OnCommand(kIdMenuReadme, kNotifyClicked);
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0], folder.File("readme.txt"));
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

TEST_F(DialogsTest, OpenLogFolderHandsTodaysFolderToTheViewer) {
    window->OnCommand(kIdMenuOpenLogFolder, kNotifyClicked);
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0], window->meter().names.logFolder);
    // The folder name carries the day the window runs on, 2012-08-15, the same one the title frame
    // shows.
    EXPECT_NE(viewer.opened[0].find("/gc20120815"), std::string::npos) << viewer.opened[0];
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DialogsTest, TheEnglishWindowOpensTheEnglishReadmeWhereThereIsOne) {
    ASSERT_TRUE(InstallEnglishTexts());
    // Asked twice with the language unchanged: the first time there is no English file and the
    // plain readme opens, the second time the file exists. The choice is therefore made at each
    // command, not once at the start.
    window->OnCommand(kIdMenuReadme, kNotifyClicked);
    std::ofstream(folder.File("readme.en.txt")) << "readme\n";
    window->OnCommand(kIdMenuReadme, kNotifyClicked);
    // Must come before the ASSERT below, which leaves the test when it fails and would otherwise
    // keep the English texts installed for the tests that follow.
    RemoveEnglishTexts();
    ASSERT_EQ(viewer.opened.size(), 2u);
    EXPECT_EQ(viewer.opened[0], folder.File("readme.txt"));  // none there yet
    EXPECT_EQ(viewer.opened[1], folder.File("readme.en.txt"));
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

TEST_F(DialogsTest, HistoryOpensOverTheDataFolderAndReadsItAgainWhenAskedAgain) {
    EXPECT_EQ(window->history(), nullptr);  // nothing of it until it is asked for
    window->OnCommand(kIdMenuHistory, kNotifyClicked);
    ASSERT_NE(window->history(), nullptr);
    // The list is filled by a load that may still be running when the command returns, so each
    // count of its entries has to wait for it first.
    window->history()->WaitLoaded();
    EXPECT_TRUE(window->history()->isVisible());
    EXPECT_EQ(window->history()->list().topLevelItemCount(), 0);
    const std::string day = window->meter().names.logFolder + "/";
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the history is read again. A header without any rows is enough to be listed, which
    // takes the count from 0 to 1.
    std::ofstream(day + "gc-x-101010.csv")
        << "time,minute,counts,cpm,cpm_low,cpm_high,"
           "cpm_dead_time_corrected,usv_h,usv_h_low,usv_h_high\n";
    window->OnCommand(kIdMenuHistory, kNotifyClicked);
    window->history()->WaitLoaded();
    EXPECT_EQ(window->history()->list().topLevelItemCount(), 1);
    // Closing the main window takes the history window off the screen with it.
    window->RunClosing();
    EXPECT_FALSE(window->history()->isVisible());
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// Without a desktop program to open files nothing would show on the screen: the status line
// says so, and the next open that works clears it.
TEST_F(DialogsTest, AMissingDesktopOpenerIsToldInTheStatusLine) {
    // Each round fails first and then works, so the second command starts with a status line that
    // the first has cleared.
    for (const int command : {kIdMenuReadme, kIdMenuOpenLogFolder}) {
        viewer.works = false;
        window->OnCommand(command, kNotifyClicked);
        // The viewer notes the path even when it fails, which gives the text expected in the
        // status line.
        ASSERT_FALSE(viewer.opened.empty());
        const QString status = window->statusLine().text();
        EXPECT_NE(status.indexOf("Cannot open " + QString::fromStdString(viewer.opened.back())), -1)
            << status.toStdString();
        EXPECT_NE(status.indexOf("xdg-open"), -1) << status.toStdString();
        viewer.works = true;
        window->OnCommand(command, kNotifyClicked);
        EXPECT_EQ(window->statusLine().text().indexOf("Cannot open"), -1);
    }
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vx::test

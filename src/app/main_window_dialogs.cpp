// The menu's dialogs: settings, About and the readme, and the device reopen the settings ask for.
#include <QFileInfo>
#include <memory>

#include "app/history_window.h"
#include "app/main_window.h"
#include "app/tubes_window.h"
#include "app/window_icon.h"
#include "capture/capture_device.h"
#include "settings/dialog/about_box.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/dialog/ui_text.h"
#include "settings/dialog_controls.h"
#include "settings/readme.h"
#include "settings/sync_controls.h"

namespace vx {

namespace {

// What the settings dialog needs of the window: the device list and the reopen.
// The devices are counted anew for each dialog: a sound card plugged in since appears.
class WindowDialogHost final : public DialogHost {
  public:
    WindowDialogHost(MainWindow& window, std::vector<std::string> names)
        : window_(window), names_(std::move(names)) {}
    // The dialog reads and sets the record in steps; the counting goes on between them.
    void WithMeter(const std::function<void()>& step) override {
        MeterAccess::Hold hold(window_.access());
        step();
    }
    int DeviceCount() override { return static_cast<int>(names_.size()); }
    std::string DeviceName(int index) override {
        return index >= 0 && index < DeviceCount() ? names_[static_cast<size_t>(index)] : "";
    }
    void ReopenDevice() override { window_.ReopenCapture(); }

  private:
    MainWindow& window_;
    std::vector<std::string> names_;
};

}  // namespace

void MainWindow::OpenSettingsDialog() {
    InputDevice& input = *setup_.input;
    std::vector<std::string> names;
    if (input.IsOpen()) {
        // Counted by a child program, which may take a while: the device's own list stays.
        names = input.DeviceNamesNow(setup_.deviceLister);
    } else {
        MeterAccess::Hold hold(access_);
        names = input.DeviceNamesNow(setup_.deviceLister);
    }
    WindowDialogHost host(*this, std::move(names));
    {
        SettingsDialog dialog(meter_, host, this);
        settingsOpen_ = true;
        setup_.dialogs->Run(dialog);
        settingsOpen_ = false;
    }
    // However the dialog ended, the condition controls show the record as it now stands.
    if (closed_) return;
    MeterAccess::Hold hold(access_);
    SyncControlsFromSettings(meter_);
}

void MainWindow::ShowAbout() {
    AboutBox box(WindowIcon(), this);
    setup_.dialogs->Run(box);
}

void MainWindow::ShowReadmeFile() {
    // The English window opens the English readme where there is one.
    const std::string english = setup_.readmeFolder + "readme.en.txt";
    if (EnglishTextsInstalled() && QFileInfo::exists(QString::fromStdString(english))) {
        ops_->OpenWithShell(english);
        return;
    }
    ShowReadme(setup_.readmeFolder, *ops_);
}

void MainWindow::ShowHistory() {
    if (!history_) {
        history_ = std::make_unique<HistoryWindow>(setup_.dataFolder);
    } else {
        history_->Reload();
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
}

void MainWindow::ShowTubes() {
    if (tubes_) tubes_->ShowBeside(*this);
}

void MainWindow::ShowLogFolder() {
    // Today's folder when it could be made, else the folder that holds the days.
    const std::string& today = meter_.names.logFolder;
    const bool made = !today.empty() && QFileInfo(QString::fromStdString(today)).isDir();
    ops_->OpenWithShell(made ? today : setup_.dataFolder);
}

void MainWindow::ReopenCapture() {
    if (closed_) return;
    MeterAccess::Hold hold(access_);
    const bool opened = setup_.input->ReopenDevice(meter_, meter_.settings.deviceIndex);
    StartCounting();
    WatchForStall();
    ShowInputStatus(opened);
    // Once the hold is let go: the counting must not wait on the box.
    if (!opened) engineOps_->ShowMessage(OpenFailureMessage(), "", MessageIcon::Warning, true);
}

}  // namespace vx

// The main window's startup and closing sequences.
#include <QLabel>
#include <QTimer>
#include <cstdio>

#include "app/client_area.h"
#include "app/history_window.h"
#include "app/main_window.h"
#include "app/signal_bridge.h"
#include "app/tubes_window.h"
#include "capture/capture_device.h"
#include "cli/device_choice.h"
#include "display/scope_view.h"
#include "display/trend_graph.h"
#include "session/input_stop_texts.h"
#include "session/startup_sequence.h"
#include "settings/settings_store.h"
#include "settings/sync_controls.h"

namespace vx {

namespace {

constexpr int kStallLookMs = 1000;

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The window's own steps of the startup sequence.
class MainWindow::Front final : public StartupFront {
  public:
    explicit Front(MainWindow& w) : w_(w) {}
    uint32_t DeviceCount() override { return w_.setup_.input->DeviceCount(); }
    std::string DeviceName(int32_t index) override { return w_.setup_.input->DeviceName(index); }
    bool BeforeCapture() override {
        if (!w_.StartFleet()) return false;
        // The controls show the settings before the window does.
        w_.guiQueue_.Flush();
        w_.show();
        w_.ShowTubes();
        w_.scope_->DrawScope(nullptr, -1, 0, 0, 0, w_.meter_.settings.amplitudeZoom, 0, 0);
        return true;
    }
    bool OpenInput(int32_t index, std::string*) override {
        PrepareCapture(w_.meter_);
        const bool opened = w_.setup_.input->OpenDevice(index);
        w_.WatchForStall();
        return opened;
    }

  private:
    MainWindow& w_;
};

bool MainWindow::StartFleet() {
    fleet_ = std::make_unique<WindowFleet>(this, meter_, *engineOps_, *setup_.notifier,
                                           *setup_.clock, guiQueue_, access_);
    std::string error;
    if (fleet_->Start(setup_.commandLine.fleet, setup_.commandLine.uploadsFile, kVersionNumber,
                      &error)) {
        fleet_->AttachTo(*station_);
        if (coincidence_) fleet_->AttachTwoTubes(coincidence_->counter.listeners);
        // As a run without a window counts them: every block the ring dropped, every overflow.
        fleet_->CountLosses(
            [this] {
                const CaptureStats stats = setup_.input->Stats();
                return stats.blocksLost + stats.inputOverflows;
            },
            [this] { return static_cast<uint64_t>(station_->logWriter.LostRecordCount()); });
        return true;
    }
    // A broker or metrics address that cannot be used: the window does not open.
    std::fprintf(stderr, "vextrion: %s\n", error.c_str());
    ops_->ShowMessage(error, "Error", MessageIcon::Error, false);
    exitCode_ = 1;
    return false;
}

StartupResult MainWindow::Startup() {
    Meter& m = meter_;
    const CommandLine& cl = setup_.commandLine;
    InputDevice& input = *setup_.input;

    // The retained images the scope and the graph are drawn into.
    const Rgb face = client_->palette().window().color().rgb() & 0xFFFFFFu;
    // Drawn on the counting thread; their repaint requests go over to the GUI thread.
    scope_ = std::make_unique<ScopeView>(m.settings, engineOps_.get(), face);
    trend_ = std::make_unique<TrendGraph>(
        m.settings, station_->plotter.positions(), engineOps_.get(),
        setup_.graphBitmaps.valid() ? setup_.graphBitmaps.get() : MakeGraphBitmaps());
    m.scope = scope_.get();
    station_->SetTrendGraph(trend_.get());
    client_->SetViews(scope_.get(), trend_.get());

    const int32_t index = StartDeviceIndex(cl.inputFile.empty() ? -1 : input.RecordingIndex(),
                                           setup_.deviceIndex, cl.instanceNumber);

    Front front(*this);
    // Without the program's own folder there is nowhere to keep the files.
    const std::string dataFolder = setup_.programFolder.empty() ? "" : setup_.dataFolder;
    // No counting thread yet: the startup has the meter to itself.
    const StartupOutcome outcome = RunStartup(*station_, front, index, dataFolder, cl.settings);
    guiQueue_.Flush();
    switch (outcome) {
        case StartupOutcome::NoDataFolder:
            ops_->ShowMessage(kNoProgramPathText, kNoProgramPathCaption, MessageIcon::Warning,
                              true);
            [[fallthrough]];
        case StartupOutcome::NoDevices:
        case StartupOutcome::Ended:
            RunClosing();
            return StartupResult::Closed;
        case StartupOutcome::WithoutCapture:
            // Counting too: the settings may open another device later.
            StartCounting();
            ShowInputStatus(false);
            ops_->ShowMessage(OpenFailureMessage(), "", MessageIcon::Warning, true);
            return StartupResult::WithoutCapture;
        case StartupOutcome::Capturing:
            break;
    }
    StartCounting();
    ShowInputStatus(true);
    return StartupResult::Capturing;
}

void MainWindow::ShowInputStatus(bool opened) {
    MeterAccess::Hold hold(access_);
    const int32_t index = meter_.settings.deviceIndex;
    InputDevice& input = *setup_.input;
    const bool recording = index >= 0 && index == input.RecordingIndex();
    std::string text;
    if (recording)
        text = "Recording: " + FileNameOf(setup_.commandLine.inputFile);
    else
        text = "Input device " + std::to_string(index) + ": " +
               (meter_.names.deviceName.empty() ? "(none)" : meter_.names.deviceName);
    if (!opened) {
        text += " — not opened";
        const std::string why = input.LastOpenError();
        if (!why.empty()) text += " (" + why + ")";
    } else if (const std::string note = input.ConversionNote(); !note.empty()) {
        text += " — " + note;
    }
    ops_->ShowStatus(StatusField::Input, text);
}

void MainWindow::WatchForStall() {
    if (!stallTimer_) {
        stallTimer_ = std::make_unique<QTimer>(this);
        stallTimer_->setObjectName("inputStallTimer");
        stallTimer_->setInterval(kStallLookMs);
        connect(stallTimer_.get(), &QTimer::timeout, this, [this] { CheckInputStall(); });
        stallTimer_->start();
    }
    stallWatch_.Reset(setup_.clock->NowMs(), setup_.input->BlocksDelivered());
}

void MainWindow::CheckInputStall() {
    if (closed_) return;
    InputDevice& input = *setup_.input;
    StallEvent event = StallEvent::None;
    {
        MeterAccess::Hold hold(access_);
        if (!input.IsLive()) return;
        // Blocks already waiting count: a busy counting thread is no stopped device.
        CountWaitingBlocks();
        if (closed_ || !input.IsLive()) return;
        event = stallWatch_.Check(setup_.clock->NowMs(), input.BlocksDelivered());
    }
    switch (event) {
        case StallEvent::None:
            return;
        case StallEvent::Resumed:
            ShowInputStatus(true);
            return;
        case StallEvent::Lost:
            ReportInputStall();
            return;
    }
}

void MainWindow::ReportInputStall() {
    const std::string name =
        meter_.names.deviceName.empty() ? std::string("(none)") : meter_.names.deviceName;
    ops_->ShowStatus(StatusField::Input, InputStoppedText(name, NoSoundWhy(kStallLimitMs),
                                                          "choose a device in Setting"));
    // A measurement goes on: its log gets nothing until blocks come again, and Stop sums it up.
    ops_->ShowMessage("The input device \"" + name +
                          "\" stopped delivering sound.\nAnother device can be chosen in the "
                          "settings (Setting - Setting).",
                      "", MessageIcon::Warning, true);
    // Not if the box's wait saw the sound come back, nor over a settings dialog already open.
    if (closed_ || settingsOpen_ || !stallWatch_.stalled()) return;
    OpenSettingsDialog();
}

void MainWindow::RunClosing() {
    if (closed_) return;
    closed_ = true;
    // Its last batch ends; no block reaches the engine after this.
    counting_.reset();
    MeterAccess::Hold hold(access_);
    Meter& m = meter_;
    if (m.state.measuring) SummariseOnClose(*station_);
    station_->logWriter.Close();

    // Stopped, not deleted: the closing may run inside the timer's own look (a signal in a box).
    if (stallTimer_) stallTimer_->stop();
    if (setup_.input && setup_.input->IsOpen()) setup_.input->CloseDevice();

    SaveSettings(m);
    // The last minute's state and "offline" to the broker, briefly: the window is closing.
    if (fleet_) fleet_->Finish();
    if (ops_) ops_->StopTimer(kBlinkTimerId);
    if (signals_) signals_->Disarm();
    hide();
    if (history_) history_->hide();
    if (tubes_) tubes_->hide();
    if (setup_.onClosed) setup_.onClosed();
}

}  // namespace vx

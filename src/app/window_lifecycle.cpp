// The main window's startup and closing sequences.
#include <QLabel>
#include <QSocketNotifier>

#include "app/client_area.h"
#include "app/main_window.h"
#include "app/signal_bridge.h"
#include "capture/capture_device.h"
#include "display/scope_view.h"
#include "display/trend_graph.h"
#include "log/log_writer.h"
#include "settings/settings_store.h"
#include "settings/sync_controls.h"

namespace vx {

namespace {

constexpr const char* kNoDevicesText = "No input devices !";
constexpr const char* kNoDevicesCaption = "Error";
constexpr const char* kNoProgramPathText = "ファイルが読めません";
constexpr const char* kNoProgramPathCaption = "Error 9999";

// A path without a slash comes back whole; "/a/b.wav" gives "b.wav".
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Runs once the window's parts exist and before the event loop. Closed means RunClosing has
// already run; WithoutCapture leaves the window shown with no device open.
StartupResult MainWindow::Startup() {
    Meter& m = meter_;
    const CommandLine& cl = setup_.commandLine;
    InputDevice& input = *setup_.input;

    // The retained images the scope and the graph are drawn into.
    const Rgb face = client_->palette().window().color().rgb() & 0xFFFFFFu;
    // The window owns both views. The meter gets raw pointers to them, so they have to be in place
    // before anything draws through m.scope or m.trend.
    scope_ = std::make_unique<ScopeView>(m.settings, ops_.get(), face);
    trend_ = std::make_unique<TrendGraph>(m.settings, m.graph, ops_.get());
    m.scope = scope_.get();
    m.trend = trend_.get();
    client_->SetViews(scope_.get(), trend_.get());

    ApplyStartupSettings(m.settings);
    SyncControlsFromSettings(m);

    // The instance number doubles as the device index: copy 2 opens device 2, and a start without
    // the argument opens device 0.
    m.settings.deviceIndex = cl.hasInstanceArgument ? cl.instanceNumber : 0;
    // A recording named on the command line is the input, whatever the number says.
    if (!cl.inputFile.empty() && input.RecordingIndex() >= 0)
        m.settings.deviceIndex = input.RecordingIndex();

    if (input.DeviceCount() == 0) {
        ops_->ShowMessage(kNoDevicesText, kNoDevicesCaption, MessageIcon::Error, false);
        RunClosing();
        return StartupResult::Closed;
    }
    // Read after the recording had its chance to replace the index, so the name belongs to the
    // device opened below.
    m.names.deviceName = input.DeviceName(m.settings.deviceIndex);

    if (setup_.programFolder.empty()) {
        ops_->ShowMessage(kNoProgramPathText, kNoProgramPathCaption, MessageIcon::Warning, true);
        RunClosing();
        return StartupResult::Closed;
    }
    // The folder the program keeps its files in: the settings dialog forms the settings path in it.
    m.names.programFolder = setup_.dataFolder;

    FormStartupNames(m, setup_.dataFolder);
    LoadSettings(m);

    show();
    m.state.scopeMarkerLevel =
        scope_->DrawScope(nullptr, -1, 0, 0, 0, m.settings.amplitudeZoom, 0, 0);

    // The old block and history are cleared before the device opens. With CaptureDevice, a
    // successful open only wakes the descriptor; the source starts in the first Drain, so the
    // status and initial state below come before any sound.
    PrepareCapture(m);
    WatchCapture();
    if (!input.OpenDevice(m.settings.deviceIndex)) {
        ShowInputStatus(false);
        ops_->ShowMessage(OpenFailureMessage(), "", MessageIcon::Warning, true);
        return StartupResult::WithoutCapture;
    }
    ShowInputStatus(true);

    ShowInitialState(m);
    return StartupResult::Capturing;
}

// Forms, for example, "Input device 0: (none)" for a nameless device, or "Recording: a.wav — not
// opened (reason)" after a failed open.
void MainWindow::ShowInputStatus(bool opened) {
    const int32_t index = meter_.settings.deviceIndex;
    InputDevice& input = *setup_.input;
    // RecordingIndex() is negative when no recording is selected, so a negative device index must
    // not count as a match.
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

// The flag is set before any work, so a second call, even one made from inside a step below,
// returns at once.
void MainWindow::RunClosing() {
    if (closed_) return;
    closed_ = true;
    Meter& m = meter_;
    // A measurement still running is summed up while the log is open to take its last records.
    if (m.state.measuring) SummariseOnClose(m);
    if (log_) log_->Close();

    // The notifier goes before the device, so no wake-up reaches the window while the source is
    // being stopped.
    captureNotifier_.reset();
    if (setup_.input && setup_.input->IsOpen()) setup_.input->CloseDevice();

    SaveSettings(m);
    if (ops_) ops_->StopTimer(kBlinkTimerId);
    if (signals_) signals_->Disarm();
    hide();
    // Comes last because it ends the event loops. Before exec() has started, an exit request has
    // no effect, which is why main also checks Startup's result and closed().
    if (setup_.onClosed) setup_.onClosed();
}

}  // namespace vx

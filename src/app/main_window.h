#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/input_device.h"
#include "app/main_controls.h"
#include "app/qt_window_ops.h"
#include "app/window_fleet.h"
#include "app/window_services.h"
#include "capture/stall_watch.h"
#include "cli/command_line.h"
#include "engine/clock.h"
#include "present/meter.h"
#include "session/measurement_control.h"

class QLabel;
class QSocketNotifier;
class QTimer;

namespace vx {

class ClientArea;
class DialogHost;
class HistoryWindow;
class ScopeView;
class SignalBridge;
class TrendGraph;

// What a window is started with. Every service left empty gets the real one.
struct WindowSetup {
    CommandLine commandLine;
    std::string programFolder;  // the program's own folder, ending in "/"; empty: F2
    std::string dataFolder;     // log folder and settings file; empty: the program's folder
    std::string readmeFolder;   // where readme.txt lies; empty: the program's folder
    Clock* clock = nullptr;
    MessagePresenter* messages = nullptr;
    FileViewer* viewer = nullptr;
    DialogRunner* dialogs = nullptr;
    DesktopNotifier* notifier = nullptr;
    std::unique_ptr<InputDevice> input;
    // Run with --list-devices to count the devices anew while one is open; empty: the device
    // layer's own list is used.
    std::string deviceLister;
    int32_t deviceIndex = -1;        // --device chose this one; -1: the instance number's
    bool watchSignals = true;        // SIGTERM, SIGINT and SIGHUP close the window
    std::function<void()> onClosed;  // after the closing sequence (the program ends its loop)
};

enum class StartupResult {
    Capturing,       // the window is up and the device opened
    WithoutCapture,  // F3: the window is up, the device did not open
    Closed,          // F1 or F2: the closing sequence ran, the window was never shown
};

// The one main window: its controls, menu and status line, the message handlers that dispatch
// to the engine, and the startup and closing sequences.
class MainWindow final : public QMainWindow {
  public:
    explicit MainWindow(WindowSetup setup);
    ~MainWindow() override;

    // Opens `--events FILE`; false, with the reason, when it cannot be (the program then ends
    // before the window shows).
    bool OpenOutputs(std::string* reason);
    // The startup sequence; shows the window unless F1 or F2 ends it.
    StartupResult Startup();
    // The closing sequence; runs once, whatever asks for it.
    void RunClosing();
    bool closed() const { return closed_; }
    // 1 when an option named something unusable (a broker, a metrics address); else 0.
    int exitCode() const { return exitCode_; }

    // The command handler: a control's or the menu's id with its notification code.
    void OnCommand(int id, int code);
    void OnTimer(int id);
    // Runs every block that waits at the device through the engine.
    void DrainCapture();
    // The settings dialog chose a device: close the capture and open it on `deviceIndex`.
    void ReopenCapture();
    // The watchdog's look, every second: a live device that has delivered nothing for 3 s is
    // reported once, with the settings dialog offered; its return clears the report.
    void CheckInputStall();

    Meter& meter() { return meter_; }
    MeterStation& station() { return *station_; }
    const MeasurementController& controller() const { return station_->controller; }
    QtWindowOps& ops() { return *ops_; }
    const MainControls& controls() const { return controls_; }
    ClientArea& client() { return *client_; }
    QLabel& statusLine() { return *statusLine_; }
    InputDevice& input() { return *setup_.input; }
    LogWriter& log() { return station_->logWriter; }
    ScopeView& scope() { return *scope_; }
    TrendGraph& trend() { return *trend_; }
    HistoryWindow* history() { return history_.get(); }
    WindowFleet* fleet() { return fleet_.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    class Front;
    void BuildMenu();
    // The alarms, the broker and the metrics; false (told) when an option cannot be used.
    bool StartFleet();
    void RepaintArea(vx::RepaintArea area);
    void WatchCapture();
    void ShowInputStatus(bool opened);
    void OpenSettingsDialog();
    void WatchForStall();
    void ReportInputStall();
    void ShowAbout();
    void ShowReadmeFile();
    void ShowLogFolder();
    void ShowHistory();
    // The Setting menu's signal analysis: listen, then report and propose.
    void StartSignalAnalysis();
    void FinishSignalAnalysis();
    void OnSignal(int signal);
    // A log writer's notice, shown once the handler that caused it (a batch of blocks) is done.
    void PostLogNotice(const LogNotice& notice);
    void PostOutputNotice(const OutputNotice& notice);

    WindowSetup setup_;
    SystemClock systemClock_;
    QtMessagePresenter qtMessages_;
    DesktopFileViewer desktopViewer_;
    ExecDialogRunner execDialogs_;
    DesktopNotifier desktopNotifier_;

    Meter meter_;

    ClientArea* client_ = nullptr;
    QLabel* statusLine_ = nullptr;
    MainControls controls_;
    std::unique_ptr<QtWindowOps> ops_;
    std::unique_ptr<MeterStation> station_;
    std::unique_ptr<ScopeView> scope_;
    std::unique_ptr<TrendGraph> trend_;
    std::unique_ptr<QSocketNotifier> captureNotifier_;
    std::unique_ptr<SignalBridge> signals_;
    std::unique_ptr<QTimer> stallTimer_;
    std::unique_ptr<HistoryWindow> history_;  // made when first asked for
    std::unique_ptr<WindowFleet> fleet_;
    bool listening_ = false;   // the signal analysis is collecting sound
    size_t listenWanted_ = 0;  // bytes it wants
    std::vector<uint8_t> listened_;
    StallWatch stallWatch_;

    bool settingsOpen_ = false;
    bool closed_ = false;
    int exitCode_ = 0;
};

}  // namespace vx

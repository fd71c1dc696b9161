#pragma once

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/counting_thread.h"
#include "app/gui_queue.h"
#include "app/input_device.h"
#include "app/main_controls.h"
#include "app/qt_window_ops.h"
#include "app/queued_window_ops.h"
#include "app/window_fleet.h"
#include "app/window_services.h"
#include "capture/stall_watch.h"
#include "cli/command_line.h"
#include "display/graph_bitmaps.h"
#include "engine/clock.h"
#include "present/meter.h"
#include "session/coincidence_station.h"
#include "session/measurement_control.h"

class QLabel;
class QTimer;

namespace vx {

class ClientArea;
class DialogHost;
class HistoryWindow;
class SpectrumWindow;
class ScopeView;
class SignalBridge;
class TrendGraph;
class TubesWindow;
class TubesWindowFeed;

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
    // The trend graph's images, drawn meanwhile on a thread of their own; none: drawn at startup.
    std::future<GraphBitmaps> graphBitmaps;
};

// Start with no input device open: nothing is measured, and this says why.
inline constexpr const char* kNoInputForStartText =
    "No input device is open: there is no sound to measure.\nChoose a device in the settings "
    "(Setting - Setting).";
inline constexpr const char* kNoInputForStartStatus =
    "No input device open — choose one in Setting";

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
    // Runs every block that waits at the device through the engine now (the counting thread
    // does so by itself as they come), and shows what the engine asked of the window.
    void DrainCapture();
    // Waits for the counting thread's batch under way and shows what it asked of the window.
    void Settle();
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
    MeterAccess& access() { return access_; }
    ScopeView& scope() { return *scope_; }
    TrendGraph& trend() { return *trend_; }
    HistoryWindow* history() { return history_.get(); }
    SpectrumWindow* spectrum() { return spectrum_.get(); }
    WindowFleet* fleet() { return fleet_.get(); }
    TubesWindow* tubes() { return tubes_.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    class Front;
    void BuildMenu();
    // The alarms, the broker and the metrics; false (told) when an option cannot be used.
    bool StartFleet();
    // The commands that act on the meter, under its hold; false for the others.
    bool OnMeterCommand(int id, int code);
    // Start, unless no input device is open: then why not, and nothing is made.
    void StartIfInputOpen();
    void RepaintArea(vx::RepaintArea area);
    // The counting thread, once the device's descriptor is known.
    void StartCounting();
    // On either thread: the blocks that wait, through the engine and the listeners.
    void CountWaitingBlocks();
    void ShowInputStatus(bool opened);
    void OpenSettingsDialog();
    void WatchForStall();
    void ReportInputStall();
    void ShowAbout();
    void ShowReadmeFile();
    void ShowLogFolder();
    void ShowHistory();
    void ShowSpectrum();
    // --coincidence: the two tubes' window, beside the main window the first time.
    void ShowTubes();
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
    // What the engine asks of the window waits here for the GUI thread; the meter is held by
    // one thread at a time.
    GuiQueue guiQueue_{this};
    MeterAccess access_{guiQueue_};

    Meter meter_;

    ClientArea* client_ = nullptr;
    QLabel* statusLine_ = nullptr;
    MainControls controls_;
    std::unique_ptr<QtWindowOps> ops_;
    std::unique_ptr<QueuedWindowOps> engineOps_;  // the engine's and the displays' window
    std::unique_ptr<MeterStation> station_;
    std::unique_ptr<ScopeView> scope_;
    std::unique_ptr<TrendGraph> trend_;
    std::unique_ptr<SignalBridge> signals_;
    std::unique_ptr<QTimer> stallTimer_;
    std::unique_ptr<HistoryWindow> history_;    // made when first asked for
    std::unique_ptr<SpectrumWindow> spectrum_;  // its own input and thread, beside the meter
    // --coincidence: the two tubes' window and what it hears of the pass outlive the pass;
    // the pass goes before the fleet, which hears it too and goes first.
    std::unique_ptr<TubesWindow> tubes_;
    std::unique_ptr<TubesWindowFeed> tubesFeed_;
    std::unique_ptr<CoincidenceStation> coincidence_;
    std::unique_ptr<WindowFleet> fleet_;
    bool listening_ = false;   // the signal analysis is collecting sound
    size_t listenWanted_ = 0;  // bytes it wants
    std::vector<uint8_t> listened_;
    StallWatch stallWatch_;

    bool settingsOpen_ = false;
    std::atomic<bool> closed_ = false;
    int exitCode_ = 0;
    // Declared last, so it goes first, before anything it counts with (the closing stops it).
    std::unique_ptr<CountingThread> counting_;
};

}  // namespace vx

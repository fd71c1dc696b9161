/*
 * Assembles the counter's main window and joins the input device, the meter station and the
 * widgets. The constructor builds from the bottom up: defaults, menu, controls, window operations,
 * then the station and the optional coincidence part. After StartCounting, waiting blocks are
 * counted on a thread of their own, while commands, timer ticks and scrolling arrive on the GUI
 * thread; the handlers here take access_ before they touch the meter. Notices from the station are
 * queued to the GUI thread. Closing goes through RunClosing, and handlers check closed_ so that
 * late events do nothing.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>

#include "app/client_area.h"
#include "app/gui_font.h"
#include "app/history_window.h"
#include "app/panel_fit.h"
#include "app/signal_bridge.h"
#include "app/spectrum_window.h"
#include "app/tubes_window.h"
#include "app/window_icon.h"
#include "app/window_panel_texts.h"
#include "app/window_place.h"
#include "display/scope_input.h"
#include "display/scope_view.h"
#include "display/trend_graph.h"
#include "settings/dialog/ui_text.h"
#include "settings/dialog_controls.h"
#include "settings/sync_controls.h"

namespace vx {

MainWindow::MainWindow(WindowSetup setup) : setup_(std::move(setup)) {
    // Whatever the caller left unset falls back to the window's own object, so the code below uses
    // these pointers without checks.
    if (!setup_.clock) setup_.clock = &systemClock_;
    if (!setup_.messages) setup_.messages = &qtMessages_;
    if (!setup_.viewer) setup_.viewer = &desktopViewer_;
    if (!setup_.dialogs) setup_.dialogs = &execDialogs_;
    if (!setup_.notifier) setup_.notifier = &desktopNotifier_;
    if (!setup_.input) setup_.input = MakeCaptureInput(setup_.commandLine.inputFile);
    // Both folders default to the program's own, each independently of the other.
    if (setup_.dataFolder.empty()) setup_.dataFolder = setup_.programFolder;
    if (setup_.readmeFolder.empty()) setup_.readmeFolder = setup_.programFolder;

    setWindowTitle(
        QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(WindowIcon());
    // Copy k of the program sits at (30·k, 30·k).
    const int at = InstancePosition(setup_.commandLine.instanceNumber);
    move(at, at);
    BuildMenu();

    auto* central = new QWidget(this);
    client_ = new ClientArea(central, meter_);
    client_->setGeometry(0, 0, kClientWidth, kClientHeight);
    statusLine_ = new QLabel(central);
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The strip that central keeps below the client area, inset by 2 pixels at the left and right,
    // hence the width less 4.
    statusLine_->setGeometry(2, kClientHeight, kClientWidth - 4, kStatusLineHeight - 2);
    statusLine_->setFont(GuiFont());
    // The controls keep their pixel positions: a larger window would only show grey space, so
    // the frame has no sizing border and the window keeps the size of what it holds.
    central->setFixedSize(kClientWidth, kClientHeight + kStatusLineHeight);
    setCentralWidget(central);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    controls_ = CreateMainControls(
        client_, GuiFont(), [this](int id, int code) { OnCommand(id, code); },
        [this](int position) {
            // A drag may come while there is no trend graph or after closing; both are ignored.
            if (closed_ || !trend_) return;
            MeterAccess::Hold hold(access_);
            trend_->OnGraphScroll(GraphScrollAction::ThumbDrag, position);
        });

    for (const Control c : {Control::ZoomInButton, Control::ZoomOutButton})
        client_->LeaveOutOfRepaints(controls_[c]);

    QtWindowOps::Hooks hooks;
    hooks.onTimer = [this](int id) { OnTimer(id); };
    hooks.onRepaint = [this](vx::RepaintArea area) { RepaintArea(area); };
    // Needs controls_ and statusLine_, so it comes after both.
    ops_ = std::make_unique<QtWindowOps>(this, controls_, statusLine_, *setup_.messages,
                                         *setup_.viewer, std::move(hooks));
    // The station and the coincidence part get this wrapper and not ops_: their code also runs on
    // the counting thread, and Qt widgets may be touched only on the GUI thread.
    engineOps_ = std::make_unique<QueuedWindowOps>(*ops_, guiQueue_);
    client_->SetMeterAccess(&access_);
    const PanelTexts panelTexts = WindowPanelTexts();
    // The font draws wider than the one the panels were laid out for.
    FitPanelFonts(controls_, panelTexts);
    // Comes after engineOps_, which it is given along with the meter and the clock. Its two
    // callbacks only post, so they may be called from the counting thread.
    station_ = std::make_unique<MeterStation>(
        meter_, *engineOps_, *setup_.clock, [this](const LogNotice& n) { PostLogNotice(n); },
        panelTexts, [this](const OutputNotice& n) { PostOutputNotice(n); });
    // The data file is written unless switched off; the events file only when a path was given.
    station_->AttachOutputs(!setup_.commandLine.noDataFile, !setup_.commandLine.eventsFile.empty());
    if (setup_.commandLine.coincidence.enabled)
        coincidence_ = std::make_unique<CoincidenceStation>(
            *station_, SettingsOf(setup_.commandLine.coincidence), true,
            !setup_.commandLine.eventsFile.empty(),
            [this](const OutputNotice& n) { PostOutputNotice(n); }, engineOps_.get());
    // The tubes window exists only with the coincidence part, by the same switch that lets
    // BuildMenu offer its entry.
    if (coincidence_) {
        tubes_ = std::make_unique<TubesWindow>();
        tubesFeed_ = std::make_unique<TubesWindowFeed>(*tubes_, guiQueue_);
        coincidence_->counter.listeners.Attach(tubesFeed_.get());
    }

    // Last, because a signal leads to RunClosing, which should find the window fully built.
    if (setup_.watchSignals)
        signals_ = std::make_unique<SignalBridge>([this](int signal) { OnSignal(signal); });
}

// RunClosing may already have run from closeEvent or a signal, so it has to bear being called
// again.
MainWindow::~MainWindow() {
    RunClosing();
    // The engine must not reach the window while its parts go away.
    meter_.scope = nullptr;
    station_->SetTrendGraph(nullptr);
    if (fleet_) fleet_->DetachFrom(*station_);
}

// Without an events path there is nothing to open: that is success, and reason is left as it was.
bool MainWindow::OpenOutputs(std::string* reason) {
    const std::string& path = setup_.commandLine.eventsFile;
    return path.empty() || station_->OpenEvents(path, reason);
}

void MainWindow::PostOutputNotice(const OutputNotice& notice) {
    // The lambda holds its own copy of the notice, since the caller's may be gone when it runs.
    // With this as the context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            if (!ops_) return;
            ops_->ShowStatus(StatusField::DataFiles, notice.status);
            // After closing, the status is still updated but no box is opened any more.
            if (!notice.message.empty() && !closed_)
                ops_->ShowMessage(notice.message, "", MessageIcon::Warning, true);
        },
        Qt::QueuedConnection);
}

void MainWindow::PostLogNotice(const LogNotice& notice) {
    // Queued: a box's nested event loop never runs inside the engine.
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            if (!ops_) return;
            ops_->ShowStatus(StatusField::LogWrite, notice.status);
            if (!notice.message.empty() && !closed_)
                ops_->ShowMessage(notice.message, "", MessageIcon::Warning, true);
        },
        Qt::QueuedConnection);
}

void MainWindow::BuildMenu() {
    QMenu* menu = nullptr;
    std::string_view current;
    for (const MenuItemDef& item : kMenuTable) {
        if (item.id == kIdMenuTubes && !setup_.commandLine.coincidence.enabled) continue;
        // A new menu starts wherever the name differs from the row before, so the entries of one
        // menu must stand together in kMenuTable; split up, they would give two menus of the same
        // name.
        if (!menu || item.menu != current) {
            menu = menuBar()->addMenu(UiText(item.menu));
            current = item.menu;
        }
        QAction* action = menu->addAction(UiText(item.item));
        action->setProperty("commandId", item.id);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id, kNotifyClicked); });
    }
}

void MainWindow::OnCommand(int id, int code) {
    // OnMeterCommand has let go of access_ by the time the switch below runs, so a dialog opened
    // there does not keep the counting thread waiting on that hold.
    if (closed_ || OnMeterCommand(id, code)) return;
    if (code != kNotifyClicked) return;
    switch (id) {
        case kIdMenuExit:
            close();
            break;
        case kIdMenuSetting:
            OpenSettingsDialog();
            break;
        case kIdMenuAbout:
            ShowAbout();
            break;
        case kIdMenuReadme:
            ShowReadmeFile();
            break;
        case kIdMenuOpenLogFolder:
            ShowLogFolder();
            break;
        case kIdMenuHistory:
            ShowHistory();
            break;
        case kIdMenuSpectrum:
            ShowSpectrum();
            break;
        case kIdMenuTubes:
            ShowTubes();
            break;
        case kIdMenuAnalyze:
            StartSignalAnalysis();
            break;
        case kIdMenuAlarmLevels:
            // Without a fleet part the entry does nothing.
            if (fleet_) fleet_->EditLevels(*setup_.dialogs);
            break;
        case kIdMenuUploads:
            if (fleet_) fleet_->ShowUploads(*setup_.dialogs);
            break;
        default:
            break;
    }
}

// Returns true when the id is the meter's own, which ends the handling in OnCommand. The factor
// edit and the target count are claimed whatever the code, even one they do not act on.
bool MainWindow::OnMeterCommand(int id, int code) {
    MeterAccess::Hold hold(access_);
    Meter& m = meter_;
    switch (id) {
        case kIdFactorEdit:
            if (code == kNotifyEditUpdate)
                OnFactorTyped(m, ops_->Text(Control::FactorEdit, kFactorTextChars));
            return true;
        case kIdTargetCount:
            if (code == kNotifySelChange) OnTargetCountChanged(m);
            return true;
        default:
            break;
    }
    // The remaining ids answer to clicks alone.
    if (code != kNotifyClicked) return false;
    switch (id) {
        case kIdStart:
            StartIfInputOpen();
            return true;
        case kIdReStart:
            OnReStartClicked(*station_);
            return true;
        case kIdStop:
            OnStopClicked(*station_);
            return true;
        case kIdToneRadio:
            OnPulseShapeClicked(m, Control::ToneRadio);
            return true;
        case kIdPulseRadio:
            OnPulseShapeClicked(m, Control::PulseRadio);
            return true;
        case kIdZoomIn:
            OnZoomIn(m);
            return true;
        case kIdZoomOut:
            OnZoomOut(m);
            return true;
        default:
            return false;
    }
}

// Runs under the hold taken in OnMeterCommand, so its messages go through engineOps_, as the
// engine's own do.
void MainWindow::StartIfInputOpen() {
    if (setup_.input->IsOpen()) {
        OnStartClicked(*station_);
        return;
    }
    // A measurement of no sound would log zeros as if they were counted, under a name without
    // a device ("gc--HHMMSS.txt").
    engineOps_->ShowStatus(StatusField::Input, kNoInputForStartStatus);
    engineOps_->ShowMessage(kNoInputForStartText, "", MessageIcon::Warning, true);
}

void MainWindow::OnTimer(int id) {
    // Ticks of other timers, and any that arrive after closing, are dropped.
    if (closed_ || id != kBlinkTimerId) return;
    MeterAccess::Hold hold(access_);
    OnBlinkTimer(*station_);
}

void MainWindow::RepaintArea(vx::RepaintArea area) {
    client_->update(client_->AreaRegion(area));
}

void MainWindow::StartCounting() {
    const int fd = setup_.input->EventFd();
    // No descriptor to wait on, a thread already made, or a closed window: each leaves things as
    // they are, so a repeated call starts no second thread.
    if (fd < 0 || counting_ || closed_) return;
    counting_ = std::make_unique<CountingThread>(fd, [this] { CountWaitingBlocks(); });
}

// Counts at once on the caller's thread. CountWaitingBlocks locks access_ again inside this hold,
// so access_ must admit the same thread twice.
void MainWindow::DrainCapture() {
    if (closed_) return;
    MeterAccess::Hold hold(access_);
    CountWaitingBlocks();
}

// Taking the hold and letting it go is the whole effect: it returns only once a counting step
// under way has released the meter.
void MainWindow::Settle() {
    MeterAccess::Hold hold(access_);
}

void MainWindow::CountWaitingBlocks() {
    const auto held = access_.Lock();
    // Checked after the lock is obtained, since the window may have closed while this thread
    // waited for it.
    if (closed_) return;
    const DrainResult result = setup_.input->Drain(meter_);
    // Within the same lock as the drain, so no command comes between the blocks and their
    // follow-up; it runs even if no block was waiting.
    station_->AfterBlocks();
    if (result.ended) {
        std::string text = "Recording ended";
        const std::string error = setup_.input->RecordingError();
        // The reason is added only if there is one: "read error" gives "Recording ended: read
        // error".
        if (!error.empty()) text += ": " + error;
        engineOps_->ShowStatus(StatusField::Input, text);
    }
}

// The closing work is done before the event is accepted, and the close is never refused.
void MainWindow::closeEvent(QCloseEvent* event) {
    RunClosing();
    event->accept();
}

void MainWindow::OnSignal(int) {
    // A logout, a shutdown or Ctrl-C: the same closing as the close box, even from inside a
    // modal dialog's loop.
    RunClosing();
}

}  // namespace vx

/*
 * Ties the alarm, broker, metrics and upload outputs to the window. Start loads the stored levels,
 * starts the outputs and then the uploads, and only then listens to the meter's events; AttachTo
 * puts both outputs into the station's list, and Finish saves the levels and closes them. Alarms
 * and counting checks go to the status line and, when active, to the desktop notifier through the
 * GUI queue. Lines from broker or sender threads are queued to the window's own thread first.
 */
#include "app/window_fleet.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

#include <cstdio>

#include "app/counting_thread.h"
#include "app/gui_queue.h"
#include "app/uploads_dialog.h"
#include "app/window_services.h"
#include "fleet/alarm_file.h"
#include "present/meter.h"
#include "present/window_ops.h"
#include "session/meter_station.h"

namespace vx {

namespace {

// The connection's name when the notifier has a bus of its own.
const char* const kNotifierBus = "vextrion-notifier";

std::string LevelText(double v) {
    if (v <= 0.0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

DesktopNotifier::~DesktopNotifier() {
    // Only the named connection is ours to close; the session bus is shared by the whole process.
    if (!busAddress_.empty()) QDBusConnection::disconnectFromBus(QString::fromUtf8(kNotifierBus));
}

void DesktopNotifier::Notify(const std::string& summary, const std::string& body) {
    // connectToBus returns the existing connection when the name is already in use, so repeated
    // notifications share one.
    QDBusConnection bus = busAddress_.empty()
                              ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                                              QString::fromUtf8(kNotifierBus));
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The order and types must match the service's Notify signature: application name, id to
    // replace (0 for a new one, unsigned), icon, summary, body, actions, hints and timeout, where
    // -1 leaves the duration to the service.
    call << QStringLiteral("Vextrion") << 0u << QStringLiteral("dialog-warning")
         << QString::fromStdString(summary) << QString::fromStdString(body) << QStringList()
         << QVariantMap() << -1;
    // Sent, not called: no notification service means no answer, and nobody waits for one.
    bus.send(call);
}

WindowFleet::WindowFleet(QWidget* window, Meter& meter, WindowOps& ops, DesktopNotifier& notifier,
                         Clock& clock, GuiQueue& gui, MeterAccess& access)
    : window_(window),
      meter_(meter),
      ops_(ops),
      notifier_(notifier),
      gui_(gui),
      access_(access),
      uploads_(meter.events, clock, [this](const std::string& line) { ShowLater(line); }),
      outputs_(meter.events, meter.settings, clock,
               [this](const std::string& line) { ShowLater(line); }) {}

// From the broker's or a sender's thread: shown on the window's own.
void WindowFleet::ShowLater(const std::string& line) {
    QPointer<WindowFleet> self(this);
    // Queued even when called on the window's own thread, so the caller never waits. The line is
    // copied into the call.
    QMetaObject::invokeMethod(
        this,
        [self, line] {
            if (self) self->ShowBroker(line);
        },
        Qt::QueuedConnection);
}

WindowFleet::~WindowFleet() {
    // Start may have failed or never run, and then there is nothing to detach.
    if (attached_) meter_.events.Detach(this);
}

bool WindowFleet::StartUploads(const std::string& file, const std::string& id,
                               const std::string& version, std::string* error) {
    std::string path = file;
    if (path.empty()) {
        path = DefaultUploadsPath(meter_.names.settingsFilePath);
        // A missing default file just means no uploads. A file named by the caller skips this
        // test, so failing to load it is an error.
        if (::access(path.c_str(), F_OK) != 0) return true;
    }
    UploadConfig config;
    // Start runs only if the file loaded; the error of either step passes through Redact before
    // the caller sees it.
    if (!LoadUploadConfig(path, &config, error) ||
        !uploads_.Start(config, meter_.names.settingsFilePath,
                        UploadCounterId(id, meter_.names.deviceName), version, error)) {
        *error = uploads_.Redact(*error);
        return false;
    }
    // The metrics get the backlog only when there are active uploads. The lambda reads uploads_
    // directly, so uploads_ has to outlive its use there.
    if (uploads_.active()) outputs_.SetUploads([this] { return uploads_.Backlog(); });
    return true;
}

bool WindowFleet::Start(const FleetOptions& options, const std::string& uploadsFile,
                        const std::string& version, std::string* error) {
    alarmFile_ = AlarmFilePath(meter_.names.settingsFilePath);
    // The window shows at once: a broker that turns out unusable is told in the status line.
    std::vector<std::string> problems;
    // Problems in the stored levels are reported but do not stop the start: what could be loaded
    // is still passed on.
    const AlarmLevels stored = LoadAlarmLevels(alarmFile_, &problems);
    for (const std::string& p : problems) {
        std::fprintf(stderr, "vextrion: alarm levels %s: %s\n", alarmFile_.c_str(), p.c_str());
        ops_.ShowStatus(StatusField::Settings, "Alarm levels: " + p);
    }
    if (!outputs_.Start(options, stored, meter_.names.deviceName, version,
                        std::chrono::milliseconds(0), error))
        return false;
    if (!StartUploads(uploadsFile, options.id, version, error)) return false;
    // The address as bound (with port 0, the one the system chose), where a user sees it.
    if (const MetricsServer* metrics = outputs_.metrics()) {
        const std::string line = "Metrics at " + metrics->Url();
        std::fprintf(stderr, "vextrion: metrics at %s\n", metrics->Url().c_str());
        ops_.ShowStatus(StatusField::Metrics, line);
    }
    // Last, after everything that can fail: an early return leaves attached_ false, and the
    // destructor then leaves the bus alone.
    meter_.events.AttachAddition(this);
    attached_ = true;
    return true;
}

void WindowFleet::AttachTo(MeterStation& station) {
    // Fleet outputs first, then uploads, as the station's list keeps them.
    station.AddOutput(&outputs_);
    station.AddOutput(&uploads_);
}

void WindowFleet::DetachFrom(MeterStation& station) {
    station.RemoveOutput(&outputs_);
    station.RemoveOutput(&uploads_);
}

// Briefly: the window is closing, and a broker that is away should not hold it open.
void WindowFleet::Finish() {
    // Kept as the settings are: levels given on the command line stay for the next start.
    std::string error;
    if (!outputs_.KeepLevels(alarmFile_, &error))
        ops_.ShowStatus(StatusField::Settings, "Alarm levels not saved: " + error);
    // The two are finished one after the other, each with a limit of two seconds of its own.
    uploads_.Finish(std::chrono::seconds(2));
    outputs_.Finish(std::chrono::seconds(2));
}

void WindowFleet::OnAlarm(const AlarmRaised& e) {
    // Called for a cleared alarm too, so the status line drops the level; only a raised one goes
    // on to a notification.
    ShowAlarms();
    if (!e.active) return;
    // Summary and body are built now and owned by the lambda, because the event is only a
    // reference and the notifier runs later on the GUI thread.
    gui_.Post([this, summary = "Vextrion: " + std::string(AlarmLevelName(e.level)), body = e.text] {
        notifier_.Notify(summary, body);
    });
}

void WindowFleet::OnCountingChecked(const CountingChecked& e) {
    // An empty text clears the field once the counting is in order again.
    ops_.ShowStatus(StatusField::Counting, e.active ? "Counting: " + e.text : std::string());
    if (!e.active) return;
    gui_.Post([this, body = e.text] { notifier_.Notify("Vextrion: counting", body); });
}

// Rebuilds the whole field from the watch instead of editing it, so several levels can stand
// together: two active ones read "ALARM: " and both names with a comma between, and none leaves
// the field empty.
void WindowFleet::ShowAlarms() {
    const AlarmWatch& w = outputs_.alarms().watch();
    std::string text;
    for (size_t i = 0; i < kAlarmLevelCount; ++i) {
        if (!w.active[i]) continue;
        text += text.empty() ? "" : ", ";
        text += AlarmLevelName(static_cast<AlarmLevel>(i));
    }
    ops_.ShowStatus(StatusField::Alarm, text.empty() ? std::string() : "ALARM: " + text);
}

void WindowFleet::ShowBroker(const std::string& line) {
    ops_.ShowStatus(StatusField::Broker, line);
}

// Shows the current levels and, on OK, checks both before accepting. The handler captures locals
// by reference, which holds because the dialog is run and read within this function.
void WindowFleet::EditLevels(DialogRunner& dialogs) {
    QDialog dialog(window_);
    dialog.setObjectName(QStringLiteral("alarmLevelsDialog"));
    dialog.setWindowTitle(QStringLiteral("Alarm levels"));
    auto* form = new QFormLayout(&dialog);
    auto* warn = new QLineEdit(QString::fromStdString(LevelText(levels().warnUsvH)), &dialog);
    auto* alarm = new QLineEdit(QString::fromStdString(LevelText(levels().alarmUsvH)), &dialog);
    warn->setObjectName(QStringLiteral("warnLevel"));
    alarm->setObjectName(QStringLiteral("alarmLevel"));
    form->addRow(QString::fromUtf8("Warning [\u00B5Sv/h]"), warn);
    form->addRow(QString::fromUtf8("Alarm [\u00B5Sv/h]"), alarm);
    auto* note = new QLabel(QStringLiteral("Raised when a minute reaches the level, cleared below "
                                           "0.8 \u00D7 it; 0 is off."),
                            &dialog);
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        double w = 0, a = 0;
        // If either text fails to parse, the note is replaced by the rule and the dialog stays
        // open with nothing changed.
        if (!ParseUsvH(warn->text().trimmed().toStdString(), &w) ||
            !ParseUsvH(alarm->text().trimmed().toStdString(), &a)) {
            note->setText(
                QStringLiteral("A level is a number from 0 to 1000000 (\".\" as the "
                               "decimal point)."));
            return;
        }
        // The parsed numbers travel as properties of the dialog, since w and a end with the
        // handler.
        dialog.setProperty("warn", w);
        dialog.setProperty("alarm", a);
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialogs.Run(dialog);
    // Cancel or closing the dialog leaves the levels and the file as they were.
    if (dialog.result() != QDialog::Accepted) return;
    const AlarmLevels chosen{dialog.property("warn").toDouble(),
                             dialog.property("alarm").toDouble()};
    // Taken only after the dialog has closed, so it is not held while the user types. It lasts to
    // the end of the function and covers both the change and the saving.
    MeterAccess::Hold hold(access_);
    outputs_.SetLevels(chosen);
    std::string error;
    // The new levels already apply; a failed save is told in the status line and does not undo
    // them.
    if (!outputs_.KeepLevels(alarmFile_, &error))
        ops_.ShowStatus(StatusField::Settings, "Alarm levels not saved: " + error);
}

void WindowFleet::ShowUploads(DialogRunner& dialogs) {
    // The dialog lives on the stack, so its refresh timer ends with it when Run returns.
    UploadsDialog dialog(uploads_, window_);
    dialogs.Run(dialog);
}

}  // namespace vx

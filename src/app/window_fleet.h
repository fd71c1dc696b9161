#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fleet/alarm_rules.h"
#include "fleet/fleet_outputs.h"
#include "uploads/upload_outputs.h"

class QWidget;

namespace vx {

class DialogRunner;
class GuiQueue;
class MeterAccess;
class MeterStation;
class WindowOps;
struct Meter;

// The freedesktop notification service over D-Bus, where the session has one; without one a
// notification is simply not shown. Never waits for an answer.
class DesktopNotifier {
  public:
    DesktopNotifier() = default;
    // The service on the bus at `busAddress` instead of the session's: Qt keeps one session bus
    // for the whole process, from its first use on.
    explicit DesktopNotifier(std::string busAddress) : busAddress_(std::move(busAddress)) {}
    virtual ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    virtual void Notify(const std::string& summary, const std::string& body);

  private:
    std::string busAddress_;
};

// The window's alarms, broker and metrics: the fleet outputs with the status line, the desktop
// notification and the alarm-level dialog of the Setting menu.
class WindowFleet final : public QObject, private MeasurementListener {
  public:
    // `ops` is the engine's queued window: the alarms are heard on the counting thread, and
    // `gui` takes their notifications over to the GUI thread.
    WindowFleet(QWidget* window, Meter& meter, WindowOps& ops, DesktopNotifier& notifier,
                Clock& clock, GuiQueue& gui, MeterAccess& access);
    ~WindowFleet() override;

    // After the settings file is read: the stored levels, the options over them, the broker and
    // the metrics address. False with `error` set when an option names something unusable.
    // `uploadsFile`: --uploads, or empty for uploads.ini beside the settings file when it exists.
    bool Start(const FleetOptions& options, const std::string& uploadsFile,
               const std::string& version, std::string* error);
    // After Start: the broker, metrics and counting check, then the uploads, in the station's
    // list of outputs (both front ends keep theirs there); out again before these go.
    void AttachTo(MeterStation& station);
    void DetachFrom(MeterStation& station);
    // --coincidence: the broker and the metrics hear the two tubes too.
    void AttachTwoTubes(CoincidenceBus& bus) { outputs_.AttachTwoTubes(bus); }
    // The loss counters of the metrics, read on the counting thread at each block.
    void CountLosses(std::function<uint64_t()> captureOverruns,
                     std::function<uint64_t()> logWriteFailures) {
        outputs_.SetCaptureOverruns(std::move(captureOverruns));
        outputs_.SetLogWriteFailures(std::move(logWriteFailures));
    }
    // The closing: the broker gets what is queued.
    void Finish();

    // Setting - Alarm levels: a small dialog; OK applies and stores the levels.
    void EditLevels(DialogRunner& dialogs);
    // Setting - Uploads: each service's state and a Test.
    void ShowUploads(DialogRunner& dialogs);
    const AlarmLevels& levels() const { return outputs_.alarms().levels(); }
    const std::string& alarmFilePath() const { return alarmFile_; }
    const FleetOutputs& outputs() const { return outputs_; }
    const UploadOutputs& uploads() const { return uploads_; }

  private:
    void OnAlarm(const AlarmRaised& e) override;
    void OnCountingChecked(const CountingChecked& e) override;
    void ShowAlarms();
    void ShowBroker(const std::string& line);
    bool StartUploads(const std::string& file, const std::string& id, const std::string& version,
                      std::string* error);
    // From another thread: shown on the window's own.
    void ShowLater(const std::string& line);

    QWidget* window_;
    Meter& meter_;
    WindowOps& ops_;
    DesktopNotifier& notifier_;
    GuiQueue& gui_;
    MeterAccess& access_;
    // Before the fleet: its metrics server reads the uploads' backlog until it stops.
    UploadOutputs uploads_;
    FleetOutputs outputs_;
    std::string alarmFile_;
    bool attached_ = false;
};

}  // namespace vx

#include "headless/headless_run.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "capture/recording_reader.h"
#include "capture/stall_watch.h"
#include "capture/stderr_filter.h"
#include "capture/stream_closer.h"
#include "cli/data_folder.h"
#include "cli/device_choice.h"
#include "cli/program_places.h"
#include "cli/stop_signals.h"
#include "fleet/alarm_file.h"
#include "fleet/fleet_outputs.h"
#include "headless/coincidence_report.h"
#include "headless/headless_window.h"
#include "headless/input_keeper.h"
#include "headless/measurement_report.h"
#include "headless/progress_bar.h"
#include "headless/run_clock.h"
#include "log/regular_file.h"
#include "session/coincidence_station.h"
#include "session/input_stop_texts.h"
#include "session/measurement_control.h"
#include "session/startup_sequence.h"
#include "settings/settings_store.h"
#include "settings/sync_controls.h"
#include "uploads/upload_outputs.h"

namespace vx {

namespace {

// Nobody watches a block as it comes: the device hands them over half a second at a time, and
// the sound system, the capture thread and this one wake five times less often.
constexpr int32_t kLiveBatchBlocks = 5;
// Only for the stall watch and the MQTT link's lines: the blocks and the stop signals wake the
// loop themselves.
constexpr int kPollMs = 1000;
constexpr double kReplaySyncSeconds = 3.0;

// The instant a replay begins: --start-time (local time, or with its own offset), else the
// recording's modification time.
int64_t ReplayStart(const CommandLine& cl) {
    if (cl.hasStartTime)
        return SecondsSinceEpoch(cl.startTimeHasOffset ? cl.startTime
                                                       : WithLocalOffset(cl.startTime));
    struct stat st {};
    return ::stat(cl.inputFile.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

std::vector<std::string> DeviceNames(const CaptureDevice& device) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < device.DeviceCount(); ++i)
        names.push_back(device.DeviceName(static_cast<int32_t>(i)));
    return names;
}

// One run without a window, from startup to the saved settings.
class HeadlessRunner {
  public:
    explicit HeadlessRunner(const CommandLine& cl);
    int Execute();

  private:
    class Front;
    bool Startup();
    bool StartFleet();
    bool StartUploads();
    bool OpenInput(int32_t index, std::string* reason);
    void MeasureReplay();
    void MeasureLive();
    void OnMinuteClosed();
    bool MinutesDone() const { return cl_.minutes > 0 && meter_.state.minutesTotal >= cl_.minutes; }
    void Note(const std::string& text);
    void TellOutput(const OutputNotice& n) {
        window_.ShowStatus(StatusField::DataFiles, n.status);
        if (!n.message.empty()) window_.ShowMessage(n.message, "", MessageIcon::Warning, true);
    }
    // Lines from the MQTT link's thread wait here until the counting thread can print them.
    void NoteLater(const std::string& text);
    void PrintLaterNotes();
    // After a batch of blocks (and after the Stop): the station's outputs, then their lines.
    void AfterBlocks() {
        station_.AfterBlocks();
        PrintLaterNotes();
    }
    void Fail(const std::string& text) {
        Note(text);
        exitCode_ = kExitFailure;
    }

    const CommandLine& cl_;
    StopSignals signals_;
    SystemClock systemClock_;
    BlockClock blockClock_{systemClock_};
    ReplayClock replayClock_;
    HeldClock clock_;
    HeadlessWindow window_;
    Meter meter_;
    MeterStation station_;
    // With the events on stdout, the report's lines go to stderr.
    MeasurementReport report_;
    // A live run stops its device at the last minute, before another block arrives.
    struct MinuteWatch final : MeasurementListener {
        explicit MinuteWatch(HeadlessRunner& r) : runner(r) {}
        void OnMinuteClosed(const MinuteClosed&) override { runner.OnMinuteClosed(); }
        HeadlessRunner& runner;
    } minuteWatch_{*this};
    // An alarm's change is a line on stderr.
    struct AlarmLines final : MeasurementListener {
        explicit AlarmLines(HeadlessRunner& r) : runner(r) {}
        void OnAlarm(const AlarmRaised& e) override { runner.Note(e.text); }
        void OnCountingChecked(const CountingChecked& e) override {
            runner.Note(e.active ? "counting looks wrong: " + e.text : e.text);
        }
        HeadlessRunner& runner;
    } alarmLines_{*this};
    // Before the fleet: its metrics server reads the uploads' backlog until it stops.
    UploadOutputs uploads_{meter_.events, clock_,
                           [this](const std::string& line) { NoteLater(line); }};
    // --coincidence: the two tubes, after the meter's own listeners and before the fleet's,
    // which hear them too (and go first).
    std::optional<CoincidenceStation> coincidence_;
    std::optional<CoincidenceReport> coincidenceReport_;
    FleetOutputs fleet_{meter_.events, meter_.settings, clock_,
                        [this](const std::string& line) { NoteLater(line); }};
    std::mutex notesMutex_;
    std::vector<std::string> notes_;
    std::optional<SoundLibraryQuiet> quiet_;
    std::unique_ptr<CaptureDevice> device_;
    std::unique_ptr<RecordingReader> reader_;
    std::optional<ProgressBar> progress_;
    bool limitReached_ = false;
    int exitCode_ = kExitDone;
    StopReason stopReason_ = StopReason::Asked;
};

HeadlessRunner::HeadlessRunner(const CommandLine& cl)
    : cl_(cl),
      replayClock_(kReplayStartMs, ReplayStart(cl)),
      clock_(cl.fast ? static_cast<Clock&>(replayClock_) : blockClock_),
      station_(
          meter_, window_, clock_,
          [this](const LogNotice& n) {
              window_.ShowStatus(StatusField::LogWrite, n.status);
              if (!n.message.empty())
                  window_.ShowMessage(n.message, "", MessageIcon::Warning, true);
          },
          {}, [this](const OutputNotice& n) { TellOutput(n); }),
      report_(cl.eventsFile == "-" ? stderr : stdout) {
    // Ten texts a second that nobody reads: the report on stdout tells the counts.
    station_.panels.SetLiveLinesShown(false);
    // A replay can be run again: its records reach the disk together, every few seconds.
    if (cl.fast) {
        station_.logWriter.SyncInBatches(kReplaySyncSeconds);
        station_.dataFile.file().SyncInBatches(kReplaySyncSeconds);
        station_.sideFiles.blocks().SyncInBatches(kReplaySyncSeconds);
        station_.sideFiles.runs().SyncInBatches(kReplaySyncSeconds);
        station_.events.file().SyncInBatches(kReplaySyncSeconds);
    }
    station_.AttachOutputs(!cl.noDataFile, !cl.eventsFile.empty());
    meter_.events.AttachAddition(&report_);
    meter_.events.AttachAddition(&minuteWatch_);
    meter_.events.AttachAddition(&alarmLines_);
    if (cl.coincidence.enabled) {
        coincidence_.emplace(station_, SettingsOf(cl.coincidence), true, !cl.eventsFile.empty(),
                             [this](const OutputNotice& n) { TellOutput(n); });
        coincidenceReport_.emplace(report_, coincidence_->counter);
        coincidence_->counter.listeners.Attach(&*coincidenceReport_);
        if (cl.fast) coincidence_->file.file().SyncInBatches(kReplaySyncSeconds);
    }
    // The log is kept whatever happens to stdout; only the exit code tells.
    report_.onWriteFailed = [this](const std::string& text) { Fail(text); };
    window_.beforeMessage = [this] {
        if (progress_) progress_->Clear();
    };
    window_.afterMessage = [this] {
        if (progress_) progress_->Restore();
    };
    // stdout elsewhere than the terminal needs no room on it.
    if (::isatty(cl.eventsFile == "-" ? STDERR_FILENO : STDOUT_FILENO) == 1) {
        report_.beforeLine = window_.beforeMessage;
        report_.afterLine = window_.afterMessage;
    }
}

void HeadlessRunner::Note(const std::string& text) {
    if (progress_) progress_->Clear();
    std::fprintf(stderr, "vextrion: %s\n", text.c_str());
    if (progress_) progress_->Restore();
}

void HeadlessRunner::NoteLater(const std::string& text) {
    std::lock_guard lock(notesMutex_);
    notes_.push_back(text);
}

void HeadlessRunner::PrintLaterNotes() {
    std::vector<std::string> notes;
    {
        std::lock_guard lock(notesMutex_);
        if (notes_.empty()) return;
        notes.swap(notes_);
    }
    for (const std::string& n : notes) Note(n);
}

void HeadlessRunner::OnMinuteClosed() {
    if (device_ && !cl_.fast && meter_.state.measuring && MinutesDone() && !limitReached_) {
        limitReached_ = true;
        device_->CloseDevice();
    }
}

bool HeadlessRunner::OpenInput(int32_t index, std::string* reason) {
    if (!cl_.fast) {
        if (device_->OpenDevice(index)) return true;
        *reason = device_->LastOpenError();
        return false;
    }
    // A replay pulls the blocks itself, as fast as they can be read.
    reader_ = RecordingReader::Open(cl_.inputFile, reason);
    return reader_ != nullptr;
}

// The headless run's own steps of the startup sequence.
class HeadlessRunner::Front final : public StartupFront {
  public:
    explicit Front(HeadlessRunner& r) : r_(r) {}
    uint32_t DeviceCount() override { return r_.device_->DeviceCount(); }
    std::string DeviceName(int32_t index) override { return r_.device_->DeviceName(index); }
    bool BeforeCapture() override { return r_.StartFleet(); }
    bool OpenInput(int32_t index, std::string* reason) override {
        PrepareCapture(r_.meter_);
        return r_.OpenInput(index, reason);
    }

  private:
    HeadlessRunner& r_;
};

// Long enough for a broker's refusal of the user or its certificate to arrive, short for a
// broker that does not answer (that is no error: the states are queued).
constexpr auto kBrokerAnswerWait = std::chrono::seconds(2);

bool HeadlessRunner::StartFleet() {
    std::string error;
    // Before the device opens: a broker or metrics address that cannot be used ends the run here.
    const std::string alarmFile = AlarmFilePath(meter_.names.settingsFilePath);
    std::vector<std::string> problems;
    const AlarmLevels stored = LoadAlarmLevels(alarmFile, &problems);
    for (const std::string& p : problems) Note("alarm levels " + alarmFile + ": " + p);
    if (!fleet_.Start(cl_.fleet, stored, meter_.names.deviceName, kVersionNumber, kBrokerAnswerWait,
                      &error)) {
        Note(error);
        return false;
    }
    // The address as bound: with port 0, the one the system chose.
    if (fleet_.metrics()) Note("metrics at " + fleet_.metrics()->Url());
    if (coincidence_) fleet_.AttachTwoTubes(coincidence_->counter.listeners);
    if (!StartUploads()) return false;
    station_.AddOutput(&fleet_);
    station_.AddOutput(&uploads_);
    PrintLaterNotes();
    fleet_.SetCaptureOverruns([this] {
        const CaptureStats stats = device_->Stats();
        return stats.blocksLost + stats.inputOverflows;
    });
    fleet_.SetLogWriteFailures(
        [this] { return static_cast<uint64_t>(station_.logWriter.LostRecordCount()); });
    return true;
}

// As long as a broker's queue gets at the end: a replay's day of minutes is one request to a
// database, a map service far fewer.
constexpr auto kUploadsFinishWait = std::chrono::seconds(10);

bool HeadlessRunner::StartUploads() {
    std::string path = cl_.uploadsFile;
    if (path.empty()) {
        path = DefaultUploadsPath(meter_.names.settingsFilePath);
        if (::access(path.c_str(), F_OK) != 0) return true;
    }
    UploadConfig config;
    std::string error;
    if (!LoadUploadConfig(path, &config, &error) ||
        !uploads_.Start(config, meter_.names.settingsFilePath,
                        UploadCounterId(cl_.fleet.id, meter_.names.deviceName), kVersionNumber,
                        &error)) {
        Note(uploads_.Redact(error));
        return false;
    }
    if (uploads_.active()) fleet_.SetUploads([this] { return uploads_.Backlog(); });
    return true;
}

bool HeadlessRunner::Startup() {
    if (!cl_.eventsFile.empty()) {
        std::string reason;
        if (!cl_.inputFile.empty() && SameFile(cl_.eventsFile, cl_.inputFile)) {
            Note("--events " + cl_.eventsFile + ": it is the recording --input reads");
            return false;
        }
        if (!station_.OpenEvents(cl_.eventsFile, &reason)) {
            Note("--events " + cl_.eventsFile + ": " + reason);
            return false;
        }
    }
    CaptureOptions options = CaptureOptionsFromEnvironment();
    // A replay never touches the sound system.
    if (cl_.fast) options.listSoundCards = false;
    // Listed by a child (no other thread runs yet): what the listing loads stays out of this
    // process unless a card is opened; the simulator and a paced recording need none of it.
    options.listInChild = true;
    options.batchBlocks = kLiveBatchBlocks;
    device_ = std::make_unique<CaptureDevice>(options);
    const bool recording = !cl_.inputFile.empty();
    if (recording) device_->SelectRecording(cl_.inputFile);
    int32_t chosen = -1;
    if (!cl_.deviceText.empty()) {
        const DeviceChoice choice = ChooseDevice(cl_.deviceText, DeviceNames(*device_));
        if (choice.index < 0) {
            Note(choice.error);
            return false;
        }
        chosen = choice.index;
    }
    const int32_t index =
        StartDeviceIndex(recording ? device_->RecordingIndex() : -1, chosen, cl_.instanceNumber);

    // The listing child is on its way: the sound libraries' own lines can be kept back now. Only
    // for a sound card: a recording's progress bar wants the terminal itself.
    if (device_->KindOf(index) == DeviceKind::SoundCard) quiet_.emplace();

    std::string folderError;
    const std::string dataFolder =
        RunDataFolder(cl_.dataDir, FindOwnProgramPlaces(false), &folderError);
    Front front(*this);
    std::string reason;
    switch (RunStartup(station_, front, index, dataFolder, cl_.settings, &reason)) {
        case StartupOutcome::NoDataFolder:
            if (cl_.dataDir.empty() && FindOwnProgramPlaces(false).programFolder.empty())
                window_.ShowMessage(kNoProgramPathText, kNoProgramPathCaption, MessageIcon::Warning,
                                    true);
            Note(folderError);
            return false;
        case StartupOutcome::WithoutCapture:
            window_.ShowMessage(OpenFailureMessage(), "", MessageIcon::Warning, true);
            if (!reason.empty()) Note(reason);
            return false;
        case StartupOutcome::NoDevices:
        case StartupOutcome::Ended:
            return false;
        case StartupOutcome::Capturing:
            break;
    }

    const std::string& note = reader_ ? reader_->ConversionNote() : device_->ConversionNote();
    if (!note.empty()) Note(note);
    if (!reader_ && device_->ThroughPulseAudio())
        Note(meter_.names.deviceName +
             " goes through PulseAudio: should the server move it to another source (a headset "
             "plugged in), the program is not told");
    int64_t totalBlocks = 0;
    if (reader_) {
        totalBlocks = reader_->TotalBlocks();
    } else if (recording) {
        // The paced device does not tell the length; the file does.
        if (auto probe = RecordingReader::Open(cl_.inputFile, nullptr))
            totalBlocks = probe->TotalBlocks();
    }
    progress_.emplace(stderr, recording && ::isatty(STDERR_FILENO) == 1, totalBlocks);
    return true;
}

void HeadlessRunner::MeasureReplay() {
    static const std::function<void()> kNothingToHandBack;
    int64_t blocks = 0;
    while (!StopSignals::Requested()) {
        // The reader's own buffer: the engine's copy into its block is the only one.
        const std::span<const uint8_t> raw = reader_->NextBlockBytes();
        const bool ended = raw.empty();
        if (ended) {
            // Only the recording's own end: a stop or the minute limit leaves the last block
            // for the next run, as a live device would.
            if (reader_->Error().empty()) ScanLastBlock(meter_);
            stopReason_ =
                reader_->Error().empty() ? StopReason::RecordingEnd : StopReason::RecordingError;
        } else {
            // The block's sound has just been recorded: the clock stands at its end.
            replayClock_.Advance(kMsPerBlock);
            OnBlockFilled(meter_, raw, kNothingToHandBack);
        }
        AfterBlocks();
        if (ended) break;
        ++blocks;
        if (blocks % kBlocksPerMinute == 0) {
            station_.logWriter.FlushIfDue();
            station_.dataFile.file().FlushIfDue();
            station_.sideFiles.blocks().FlushIfDue();
            station_.sideFiles.runs().FlushIfDue();
            station_.events.file().FlushIfDue();
            if (coincidence_) coincidence_->file.file().FlushIfDue();
        }
        if (MinutesDone()) break;
        progress_->Update(blocks);
    }
    if (!reader_->Error().empty()) Fail(reader_->Error());
}

void HeadlessRunner::MeasureLive() {
    pollfd fds[2] = {{device_->EventFd(), POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
    int64_t blocks = 0;
    const DeviceKind kind = device_->KindOf(device_->OpenIndex());
    // A dead sound device often just stops calling back; nobody is there to choose another one,
    // so a sound card is opened again by its name. The simulator cannot come back.
    std::optional<InputKeeper> keeper;
    StallWatch simulatorStall;
    if (kind == DeviceKind::SoundCard) {
        keeper.emplace(*device_, meter_, [this](const std::string& text) { Note(text); });
        keeper->Start(systemClock_.NowMs());
    }
    simulatorStall.Reset(systemClock_.NowMs(), device_->Stats().blocksDelivered);
    device_->SetBlockPosition(
        [this](uint64_t block, uint64_t received) { blockClock_.DateBlock(block, received); });
    while (!StopSignals::Requested() && !limitReached_) {
        if (::poll(fds, 2, kPollMs) < 0 && errno != EINTR) {
            Fail(std::string("waiting for the input failed: ") + std::strerror(errno));
            stopReason_ = StopReason::Failure;
            break;
        }
        if (StopSignals::Requested()) break;
        bool done = false;
        if (fds[0].revents & POLLIN) {
            const DrainResult drained = device_->Drain(meter_);
            if (drained.lossStatus)
                window_.ShowStatus(StatusField::LostSamples, *drained.lossStatus);
            blockClock_.Undate();
            blocks += drained.blocks;
            if (MinutesDone()) {
                done = true;
            } else if (drained.ended) {
                const std::string error = device_->RecordingError();
                stopReason_ = error.empty() ? StopReason::RecordingEnd : StopReason::RecordingError;
                if (!error.empty()) Fail(error);
                done = true;
            }
        }
        if (!done && keeper && !keeper->Tend(systemClock_.NowMs())) {
            Fail(keeper->why());
            stopReason_ = keeper->reason();
            done = true;
        }
        if (!done && kind == DeviceKind::Simulator &&
            simulatorStall.Check(systemClock_.NowMs(), device_->Stats().blocksDelivered) ==
                StallEvent::Lost) {
            Fail(InputStoppedText(meter_.names.deviceName, NoSoundWhy(kStallLimitMs),
                                  "the measurement ends"));
            stopReason_ = StopReason::DeviceLost;
            done = true;
        }
        // The one look after every wake: what the batch left goes out, the lines are printed.
        AfterBlocks();
        if (done) break;
        progress_->Update(blocks);
    }
}

int HeadlessRunner::Execute() {
    if (!Startup()) return kExitFailure;

    OnStartClicked(station_);
    const bool logged = station_.logWriter.IsOpen();
    if (logged) {
        if (cl_.fast)
            MeasureReplay();
        else
            MeasureLive();
        progress_->Finish();
        if (const int signal = StopSignals::Requested()) {
            Note(std::string("stopped by ") + SignalName(signal));
            stopReason_ = StopReason::Signal;
        } else if (MinutesDone()) {
            stopReason_ = StopReason::MinutesDone;
        }
        Note(std::string("the measurement ends: ") + StopReasonName(stopReason_));
        // The summary's texts, records and totals line read one and the same time.
        clock_.Hold();
    } else {
        // Without its log an unattended measurement is of no use: stop at once, without totals.
        meter_.events.Detach(&report_);
        exitCode_ = kExitFailure;
        stopReason_ = StopReason::Failure;
    }
    meter_.state.stopReason = stopReason_;
    OnStopClicked(station_);
    clock_.Release();
    if (station_.logWriter.LostRecords())
        Fail("records are missing from the log " + meter_.names.logFilePath);
    for (const OutputFile* f :
         {&station_.dataFile.file(), &station_.sideFiles.blocks(), &station_.sideFiles.runs(),
          &station_.sideFiles.sidecar(), &station_.events.file()})
        if (f->LostLines() > 0) Fail("lines are missing from " + f->path());
    if (coincidence_ && coincidence_->file.file().LostLines() > 0)
        Fail("lines are missing from " + coincidence_->file.file().path());

    if (!device_->CloseDevice())
        Fail("the sound system did not let go of " + meter_.names.deviceName + " within " +
             std::to_string(kStreamCloseDeadline.count() / 1000) +
             " s; it is left to it, and everything else is saved");
    // A failure is told through the status line.
    if (!SaveSettings(meter_)) exitCode_ = kExitFailure;
    // The alarm levels of the command line are kept beside the settings, as theirs are.
    if (std::string error; !fleet_.KeepLevels(AlarmFilePath(meter_.names.settingsFilePath), &error))
        Fail("alarm levels not saved: " + error);
    AfterBlocks();
    // What the services have not taken yet stays in their outboxes: kept, not lost.
    uploads_.Finish(kUploadsFinishWait);
    AfterBlocks();
    // The link has said how many; the measurement is whole, what the broker has is not.
    const uint64_t lost = fleet_.Finish();
    AfterBlocks();
    if (lost > 0) exitCode_ = kExitFailure;
    return exitCode_;
}

}  // namespace

int RunHeadless(const CommandLine& commandLine) {
    HeadlessRunner runner(commandLine);
    return runner.Execute();
}

int ListDevices(const CommandLine& commandLine) {
    CaptureDevice device;
    if (!commandLine.inputFile.empty()) device.SelectRecording(commandLine.inputFile);
    const uint32_t count = device.DeviceCount();
    if (count == 0) {
        std::fputs("vextrion: No input devices !\n", stderr);
        return kExitFailure;
    }
    for (uint32_t i = 0; i < count; ++i)
        std::printf("%u: %s\n", i, device.DeviceName(static_cast<int32_t>(i)).c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vextrion: the device list cannot be written to stdout: %s\n",
                     std::strerror(errno));
        return kExitFailure;
    }
    return kExitDone;
}

}  // namespace vx

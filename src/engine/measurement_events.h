#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/capture_format.h"
#include "engine/clock.h"
#include "engine/counter_settings.h"

namespace vx {

// What leaves the engine: plain value records, handed out once the engine's state has settled,
// to listeners in a fixed order. Numbers only: every listener formats them itself (the panels,
// the log, the graph, the data files). Times are the local time as numbers (LocalTime carries
// its UTC offset) and the millisecond clock.
//
// This header is a contract other layers code against: it grows only by new fields (with a
// default) and new events.

// The detector's own dead time after a pulse, in seconds: the pulse frame and `deadFrames`
// frames after it are one count (a non-paralysable dead time).
inline double DetectorDeadTimeSeconds(int32_t deadFrames) {
    return (static_cast<double>(deadFrames) + 1.0) / kSampleRate;
}

// Start: a measurement begins (counters at 0, clocks read). Published by the measurement
// control once the names are formed, before any block of the measurement.
struct MeasurementStarted {
    LocalTime time;        // the local-time reading the log's name and date come from
    uint32_t clockMs = 0;  // the one clock reading the run, pulse and total clocks start from
    std::string deviceName;
    std::string logFolder;    // the dated folder, without a trailing "/"
    std::string logBaseName;  // "gc-<tag>-HHMMSS", without folder or extension
    CounterSettings settings;
    int32_t deadFrames = 0;  // of the current pulse shape
    LocalTime minuteBlockStart;
    LocalTime runBlockStart;
    uint32_t lastStopMs = 0;  // clock at the last Stop, 0 before the first: the pause's start
};

// The end of every scanned block, measuring or not, before the minute is looked at: the values
// the two live lines show.
struct BlockScanned {
    bool measuring = false;
    int64_t minuteCount = 0;  // pulses of the current minute so far
    int32_t blocksThisMinute =
        0;  // blocks counted in this minute (600 in the block that closes it)
    int32_t secondsThisMinute = 0;  // blocksThisMinute / 10, truncated
    int64_t totalCount = 0;         // pulses since Start or the last summary
    int32_t pulsesInBlock = 0;
    bool anyPulse = false;              // pulsesInBlock > 0
    double firstPulseInterval = 0.0;    // s, the interval at the block's first pulse (anyPulse)
    int32_t firstPulseRunPosition = 0;  // the first pulse's place in its run (measuring, anyPulse)
    double pulseInterval = 0.0;         // s, between the last two pulses so far
    int32_t runCount = 0;               // pulses of the current fixed-count run
    int32_t byteCount = 0;              // bytes of the block
    int32_t deadFrames = 0;
    uint32_t clockMs = 0;              // clock at the end of the scan
    std::vector<int32_t> pulseFrames;  // where in the block each pulse was found (0 ... 1101)
};

// A minute of 600 blocks closed.
struct MinuteClosed {
    int32_t number = 0;        // 1, 2, ... since Start or ReStart
    int32_t indexInBlock = 0;  // 1 ... 5: its place in the 5-minute block
    int32_t count = 0;
    double cpm = 0.0;    // counts per minute (the count, for a minute of 600 blocks)
    double dose = 0.0;   // µSv/h: cpm / conversionFactor
    int32_t blocks = 0;  // blocks the minute held
    int32_t conversionFactor = 1;
    int32_t deadFrames = 0;  // of the pulse shape at the close
    LocalTime time;          // local time of the close
    uint32_t clockMs = 0;
    // Sound that never reached the program inside the minute's span (the sound system dropped
    // it, or the device was lost and opened again): the minute's 600 blocks span this much more.
    double gapSeconds = 0.0;
};

// Five minutes closed as one block (right after its fifth minute).
struct MinuteBlockClosed {
    int32_t number = 0;  // 1, 2, ... since Start (a summary does not reset it)
    LocalTime start;     // when the block began
    std::array<int32_t, 5> counts{};
    int64_t sum = 0;
    double cpm = 0.0;
    double dose = 0.0;
    int32_t conversionFactor = 1;
    LocalTime time;  // local time of the close, the next block's start
    uint32_t clockMs = 0;
};

// A fixed-count run ended (its target reached more than 200 ms after it began).
struct RunEnded {
    int32_t indexInBlock = 0;  // 1 ... 10: its place in the block of ten
    bool recorded = false;     // false: its block is spoiled by a run that was too short
    double seconds = 0.0;
    double cpm = 0.0;   // target / seconds × 60
    double dose = 0.0;  // cpm / conversionFactor
    int32_t target = 0;
    int32_t conversionFactor = 1;
    int32_t runsTotal = 0;     // recorded runs since Start or ReStart, this one included
    double averageDose = 0.0;  // µSv/h of the mean duration of those runs (recorded runs)
    LocalTime time;
    uint32_t clockMs = 0;
};

// Ten runs closed as one block, recorded or spoiled.
struct RunBlockClosed {
    int32_t number = 0;  // 1, 2, ... since Start, spoiled blocks included
    bool recorded = false;
    LocalTime start;                   // when the block began (a spoiled block does not renew it)
    std::array<double, 10> seconds{};  // recorded blocks: the ten durations
    double averageSeconds = 0.0;
    double cpm = 0.0;
    double dose = 0.0;
    int32_t target = 0;
    int32_t conversionFactor = 1;
    LocalTime time;
    uint32_t clockMs = 0;
};

enum class SummaryKind { Break, Stop };

inline const char* SummaryWord(SummaryKind kind) {
    return kind == SummaryKind::Stop ? "Stop" : "Break";
}

// Stop or ReStart closed the books: the open blocks as partial blocks, the averages since Start
// or ReStart, the totals since Start or the previous summary.
struct SummaryWritten {
    SummaryKind kind = SummaryKind::Stop;
    bool measuring = false;  // a measurement ran (false: a Stop or ReStart with nothing running)

    int32_t partialMinutes = 0;             // closed minutes of the open 5-minute block (0: none)
    std::array<int32_t, 5> minuteCounts{};  // the first partialMinutes are theirs
    LocalTime minuteBlockStart;
    double partialMinuteCpm = 0.0;
    double partialMinuteDose = 0.0;

    int32_t partialRuns = 0;              // ended runs of the open block of ten (recorded or not)
    bool partialRunsReported = false;     // every ended run of it was recorded
    std::array<double, 10> runSeconds{};  // the first partialRuns, when reported
    LocalTime runBlockStart;
    double partialRunCpm = 0.0;
    double partialRunDose = 0.0;

    int32_t minutesTotal = 0;
    int64_t minuteCountSum = 0;
    double totalMinuteDose = 0.0;  // 0 without a closed minute
    int32_t runsTotal = 0;
    double runSecondsSum = 0.0;
    double totalRunDose = 0.0;  // 0 without a recorded run
    int64_t totalCount = 0;     // pulses since Start or the previous summary
    int64_t totalSeconds = 0;   // whole seconds since then

    int32_t target = 0;
    int32_t conversionFactor = 1;
    LocalTime time;  // the summary's time; the next blocks start here
    uint32_t clockMs = 0;
};

// Why a measurement stopped.
enum class StopReason {
    Asked,           // Stop clicked, the window closed
    Signal,          // SIGINT, SIGTERM or SIGHUP
    MinutesDone,     // --minutes of sound measured
    RecordingEnd,    // the recording was measured to its end
    RecordingError,  // the recording could not be read to its end
    DeviceLost,      // the live device gave no sound and could not be opened again
    DeviceStuck,     // the sound system did not let the device go
    Failure,         // another fault of the run (the log, waiting for input)
};

inline const char* StopReasonName(StopReason reason) {
    switch (reason) {
        case StopReason::Asked:
            return "asked";
        case StopReason::Signal:
            return "signal";
        case StopReason::MinutesDone:
            return "minutes done";
        case StopReason::RecordingEnd:
            return "end of recording";
        case StopReason::RecordingError:
            return "recording unreadable";
        case StopReason::DeviceLost:
            return "device lost";
        case StopReason::DeviceStuck:
            return "device stuck";
        case StopReason::Failure:
            break;
    }
    return "failure";
}

// Stop: the summary is written and the measurement is over.
struct MeasurementStopped {
    bool wasMeasuring = false;
    LocalTime time;
    uint32_t clockMs = 0;
    StopReason reason = StopReason::Asked;
};

enum class GapCause {
    Dropped,   // the sound system dropped sound (the program or its machine was held up)
    Reopened,  // the device was lost, and this much sound passed until it delivered again
};

inline const char* GapCauseName(GapCause cause) {
    return cause == GapCause::Reopened ? "device reopened" : "sound dropped";
}

// Sound of a live device that never reached the program: the steady clock ran on for longer
// than the sound that came. Not the engine's: the device layer publishes it on the same bus.
struct SoundGap {
    double seconds = 0.0;
    GapCause cause = GapCause::Dropped;
    bool measuring = false;
    LocalTime time;  // when it was seen (the sound after it has begun to come)
    uint32_t clockMs = 0;
};

// Rise: the recent mean well above the counter's own background (a relative warning).
enum class AlarmLevel { Warning, Alarm, Fault, Rise };

inline const char* AlarmLevelName(AlarmLevel level) {
    switch (level) {
        case AlarmLevel::Warning:
            return "warning";
        case AlarmLevel::Alarm:
            return "alarm";
        case AlarmLevel::Rise:
            return "rise";
        case AlarmLevel::Fault:
            break;
    }
    return "fault";
}

// A level crossed (or a fault seen, or gone). Not the engine's: the alarm watcher publishes it
// on the same bus, so every listener hears it in the same order.
struct AlarmRaised {
    AlarmLevel level = AlarmLevel::Warning;
    bool active = true;      // true: on; false: cleared
    double value = 0.0;      // what crossed, µSv/h for dose levels
    double threshold = 0.0;  // the level it crossed
    std::string text;        // a short human description
    LocalTime time;
    uint32_t clockMs = 0;
};

// An upload service stopped on an error that waiting does not mend (a wrong password, an
// unknown account): its readings stay in its outbox. Not the engine's: the uploads publish it on
// the bus from the counting thread.
struct UploadStopped {
    std::string service;  // its section in the uploads file: "radmon", "influxdb", ...
    std::string text;     // the line a headless run prints, without any secret
    LocalTime time;
    uint32_t clockMs = 0;
};

// The live check of the counting: the recent intervals and counts no longer look like a tube's
// (a cause named, with what to do), or look so again. Not the engine's: the counting watcher
// publishes it on the same bus, after the block that showed it.
struct CountingChecked {
    bool active = true;  // true: the counting looks wrong; false: it looks right again
    std::string cause;   // "double counts", "mains interference", "not random"; the cleared one
    std::string text;    // one line: what it looks like and what to do
    double shortExcessSigma = 0.0;
    double mainsLocking = 0.0;
    double dispersion = 1.0;
    LocalTime time;
    uint32_t clockMs = 0;
};

// One virtual per event, each empty by default: a listener overrides what it needs. Listeners
// must not publish back into the bus they listen to while it calls them.
class MeasurementListener {
  public:
    virtual ~MeasurementListener() = default;
    virtual void OnMeasurementStarted(const MeasurementStarted&) {}
    virtual void OnBlockScanned(const BlockScanned&) {}
    virtual void OnMinuteClosed(const MinuteClosed&) {}
    virtual void OnMinuteBlockClosed(const MinuteBlockClosed&) {}
    virtual void OnRunEnded(const RunEnded&) {}
    virtual void OnRunBlockClosed(const RunBlockClosed&) {}
    virtual void OnSummaryWritten(const SummaryWritten&) {}
    virtual void OnMeasurementStopped(const MeasurementStopped&) {}
    virtual void OnAlarm(const AlarmRaised&) {}
    virtual void OnUpload(const UploadStopped&) {}
    virtual void OnSoundGap(const SoundGap&) {}
    virtual void OnCountingChecked(const CountingChecked&) {}
};

// The places of the fixed order: the panels first, then the log, then the graph, then every
// addition in the order it was attached (data file, JSON events, MQTT, metrics, ...).
enum class ListenerSlot { Presenter = 0, Log = 1, TrendGraph = 2 };

// The ordered fan-out. Not owning; a listener detaches before it goes.
class MeasurementBus {
  public:
    void Attach(ListenerSlot slot, MeasurementListener* listener) {
        fixed_[static_cast<size_t>(slot)] = listener;
    }
    void AttachAddition(MeasurementListener* listener) { additions_.push_back(listener); }
    void Detach(MeasurementListener* listener) {
        for (auto& l : fixed_)
            if (l == listener) l = nullptr;
        std::erase(additions_, listener);
    }

    void Publish(const MeasurementStarted& e) {
        Each([&](auto& l) { l.OnMeasurementStarted(e); });
    }
    void Publish(const BlockScanned& e) {
        Each([&](auto& l) { l.OnBlockScanned(e); });
    }
    void Publish(const MinuteClosed& e) {
        Each([&](auto& l) { l.OnMinuteClosed(e); });
    }
    void Publish(const MinuteBlockClosed& e) {
        Each([&](auto& l) { l.OnMinuteBlockClosed(e); });
    }
    void Publish(const RunEnded& e) {
        Each([&](auto& l) { l.OnRunEnded(e); });
    }
    void Publish(const RunBlockClosed& e) {
        Each([&](auto& l) { l.OnRunBlockClosed(e); });
    }
    void Publish(const SummaryWritten& e) {
        Each([&](auto& l) { l.OnSummaryWritten(e); });
    }
    void Publish(const MeasurementStopped& e) {
        Each([&](auto& l) { l.OnMeasurementStopped(e); });
    }
    void Publish(const AlarmRaised& e) {
        Each([&](auto& l) { l.OnAlarm(e); });
    }
    void Publish(const UploadStopped& e) {
        Each([&](auto& l) { l.OnUpload(e); });
    }
    void Publish(const SoundGap& e) {
        Each([&](auto& l) { l.OnSoundGap(e); });
    }
    void Publish(const CountingChecked& e) {
        Each([&](auto& l) { l.OnCountingChecked(e); });
    }

  private:
    template <class Call>
    void Each(Call call) {
        for (MeasurementListener* l : fixed_)
            if (l) call(*l);
        for (MeasurementListener* l : additions_) call(*l);
    }

    std::array<MeasurementListener*, 3> fixed_{};
    std::vector<MeasurementListener*> additions_;
};

}  // namespace vx

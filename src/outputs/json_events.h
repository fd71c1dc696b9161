#pragma once

#include <string>

#include "engine/measurement_events.h"
#include "outputs/output_file.h"

namespace vx {

// `--events FILE`: one JSON object per line for every event of a measurement ("start",
// "minute", "block5", "run", "block10", "summary", "stop", "alarm", "gap", "upload"), as
// docs/events.md tells. Numbers with at most 4 decimals; times ISO 8601 with the UTC offset.
class JsonEvents final : public MeasurementListener {
  public:
    explicit JsonEvents(OutputNoticeSink notices) : file_("Events", std::move(notices)) {}

    // "-" is stdout. A file is appended to, so the events of earlier runs stay. False (with the
    // reason) when it cannot be opened.
    bool Open(const std::string& path, std::string* reason);

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMinuteBlockClosed(const MinuteBlockClosed& e) override;
    void OnRunEnded(const RunEnded& e) override;
    void OnRunBlockClosed(const RunBlockClosed& e) override;
    void OnSummaryWritten(const SummaryWritten& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;
    void OnAlarm(const AlarmRaised& e) override;
    void OnUpload(const UploadStopped& e) override;
    void OnSoundGap(const SoundGap& e) override;
    void OnCountingChecked(const CountingChecked& e) override;

    const OutputFile& file() const { return file_; }
    OutputFile& file() { return file_; }

  private:
    OutputFile file_;
};

// The JSON line of each event, with its "\n".
std::string StartedJson(const MeasurementStarted& e);
std::string MinuteJson(const MinuteClosed& e);
std::string MinuteBlockJson(const MinuteBlockClosed& e);
std::string RunJson(const RunEnded& e);
std::string RunBlockJson(const RunBlockClosed& e);
std::string SummaryJson(const SummaryWritten& e);
std::string StoppedJson(const MeasurementStopped& e);
std::string AlarmJson(const AlarmRaised& e);
std::string UploadJson(const UploadStopped& e);
std::string GapJson(const SoundGap& e);
std::string CountingJson(const CountingChecked& e);

// The sidecar "gc-<tag>-HHMMSS.json" beside the data file: start, device, the files of the
// measurement and its settings (as the "start" event has them), indented, with its "\n".
std::string MeasurementSidecarJson(const MeasurementStarted& e);

}  // namespace vx

#pragma once

#include <string>

#include "engine/measurement_events.h"
#include "log/log_writer.h"

namespace vx {

// The measurement log as a listener: Start creates the file and writes the header, each closed
// 5-minute block and recorded block of ten runs adds its record, a summary its group, and Stop
// closes the file. The records' bytes are those of log_records.h.
class MeasurementLog final : public MeasurementListener {
  public:
    explicit MeasurementLog(LogWriter& writer) : writer_(writer) {}

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteBlockClosed(const MinuteBlockClosed& e) override;
    void OnRunBlockClosed(const RunBlockClosed& e) override;
    void OnSummaryWritten(const SummaryWritten& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;

    // The last Start's file: its path, and why it could not be created (empty: it was).
    const std::string& path() const { return path_; }
    bool created() const { return created_; }
    const std::string& createError() const { return createError_; }
    // The last Stop closed a file that holds every record.
    bool savedWhole() const { return savedWhole_; }

    LogWriter& writer() { return writer_; }

  private:
    LogWriter& writer_;
    std::string path_;
    std::string createError_;
    bool created_ = false;
    bool savedWhole_ = false;
};

}  // namespace vx

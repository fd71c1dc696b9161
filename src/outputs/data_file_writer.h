#pragma once

#include <functional>
#include <string>

#include "engine/measurement_events.h"
#include "outputs/data_file_format.h"
#include "outputs/output_file.h"

namespace vx {

// One closed minute as a line of the data file.
std::string DataFileRow(const MinuteClosed& minute);

// "gc-<tag>-HHMMSS.csv" beside the log of the same name: UTF-8, LF line ends, a row per closed
// minute, written and synced per row like the log. Start makes it (emptying a file of the same
// name, as the log does), Stop closes it. `logCreated` says whether Start made the log: without
// a log there is nothing to be beside, and the user has been told already.
class DataFileWriter final : public MeasurementListener {
  public:
    explicit DataFileWriter(OutputNoticeSink notices, std::function<bool()> logCreated = {})
        : file_("Data file", std::move(notices)), logCreated_(std::move(logCreated)) {}

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;

    const OutputFile& file() const { return file_; }
    OutputFile& file() { return file_; }

  private:
    OutputFile file_;
    std::function<bool()> logCreated_;
};

}  // namespace vx

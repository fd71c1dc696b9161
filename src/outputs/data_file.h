#pragma once

#include <string>

#include "engine/measurement_events.h"
#include "outputs/output_file.h"

namespace vx {

// The first line of every data file.
inline constexpr const char* kDataFileHeader =
    "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,usv_h_high\n";

// One closed minute as a line of the data file.
std::string DataFileRow(const MinuteClosed& minute);

// "gc-<tag>-HHMMSS.csv" beside the log of the same name: UTF-8, LF line ends, a row per closed
// minute, written and synced per row like the log. Start makes it (emptying a file of the same
// name, as the log does), Stop closes it.
class DataFile final : public MeasurementListener {
  public:
    explicit DataFile(OutputNoticeSink notices) : file_("Data file", std::move(notices)) {}

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;

    const OutputFile& file() const { return file_; }

  private:
    OutputFile file_;
};

}  // namespace vx

#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/coincidence_events.h"
#include "outputs/output_file.h"

namespace vx {

// The first line of a measurement's coincidence file, without its line feed.
inline constexpr std::string_view kCoincidenceFileHeader =
    "time,minute,left,right,coincidences,delayed,expected_accidentals,net,net_low,net_high";

// One closed minute as a line of the coincidence file.
std::string CoincidenceFileRow(const CoincidenceMinute& minute);

// "gc-<tag>-HHMMSS-coincidence.csv" beside the log of the same name, written as the data file
// is: UTF-8, LF line ends, a row per closed minute synced at once; Start makes it, Stop closes
// it. `logCreated` says whether Start made the log.
class CoincidenceFileWriter final : public CoincidenceListener {
  public:
    explicit CoincidenceFileWriter(OutputNoticeSink notices, std::function<bool()> logCreated = {})
        : file_("Coincidence file", std::move(notices)), logCreated_(std::move(logCreated)) {}

    void OnCoincidenceStarted(const CoincidenceStarted& e) override;
    void OnCoincidenceMinute(const CoincidenceMinute& e) override;
    void OnCoincidenceStopped(const MeasurementStopped& e) override;

    const OutputFile& file() const { return file_; }
    OutputFile& file() { return file_; }

  private:
    OutputFile file_;
    std::function<bool()> logCreated_;
};

}  // namespace vx

#pragma once

#include <string>

#include "engine/coincidence_counter.h"
#include "headless/measurement_report.h"

namespace vx {

// The two tubes' lines of a headless run, into its report:
//
//   HH:MM:SS coincidence N LEFT left RIGHT right C coincident D delayed E expected NET net
//   HH:MM:SS coincidence-total LEFT left RIGHT right C coincident D delayed S s
//            NET net/h LOW..HIGH
//
// one per closed minute, and at Stop the counts since Start (or ReStart) with the net rate per
// hour and its exact 95 % interval.
std::string CoincidenceMinuteLine(const std::string& time, const CoincidenceMinute& minute);
std::string CoincidenceTotalLine(const std::string& time, const ChannelCounts& counts,
                                 int32_t windowFrames);

class CoincidenceReport final : public CoincidenceListener {
  public:
    CoincidenceReport(MeasurementReport& report, const CoincidenceCounter& counter)
        : report_(report), counter_(counter) {}

    void OnCoincidenceMinute(const CoincidenceMinute& e) override;
    void OnCoincidenceStopped(const MeasurementStopped& e) override;

  private:
    MeasurementReport& report_;
    const CoincidenceCounter& counter_;
};

}  // namespace vx

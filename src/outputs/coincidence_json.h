#pragma once

#include <string>

#include "engine/coincidence_events.h"
#include "outputs/output_file.h"

namespace vx {

// The JSON lines of the two-tube pass: "coincidence_start" at Start (how the tubes are
// counted) and "coincidence" per closed minute, as docs/events.md tells.
std::string CoincidenceStartJson(const CoincidenceStarted& e);
std::string CoincidenceMinuteJson(const CoincidenceMinute& e);

// Writes them into the events file (`--events`), beside the meter's own events.
class CoincidenceJson final : public CoincidenceListener {
  public:
    explicit CoincidenceJson(OutputFile& events) : file_(events) {}

    void OnCoincidenceStarted(const CoincidenceStarted& e) override;
    void OnCoincidenceMinute(const CoincidenceMinute& e) override;

  private:
    OutputFile& file_;
};

}  // namespace vx

#pragma once

#include <string>

#include "engine/coincidence_events.h"
#include "present/window_ops.h"

namespace vx {

// "Tubes L 612 R 480 C 9 /min · net 412 /h (150 … 700)": the last closed minute's counts of
// each tube and their coincidences, and the net rate per hour since Start with its exact 95 %
// interval.
std::string TubesStatusText(const CoincidenceMinute& minute);

// The window's status line keeps the two tubes' figures, a minute at a time.
class TubesStatus final : public CoincidenceListener {
  public:
    explicit TubesStatus(WindowOps& window) : window_(window) {}
    void OnCoincidenceStarted(const CoincidenceStarted&) override;
    void OnCoincidenceMinute(const CoincidenceMinute& e) override;

  private:
    WindowOps& window_;
};

}  // namespace vx

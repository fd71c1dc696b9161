#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/clock.h"
#include "engine/counter_settings.h"
#include "engine/meter.h"

namespace vx {

// What the detector compares with its threshold, frame by frame: the larger of the two
// conditioned samples, for the frames it scans (1102 of each 4410-byte block).
std::vector<int16_t> DetectorView(std::span<const uint8_t> stream, const CounterSettings& settings);

// The engine shows its texts somewhere; here nobody looks.
class NoWindow final : public WindowOps {
  public:
    void SetText(Control, std::string_view) override {}
    std::string Text(Control, int) const override { return {}; }
    void SetEnabled(Control, bool) override {}
    void SetChecked(Control, bool) override {}
    bool IsChecked(Control) const override { return false; }
    void SetSelection(Control, int) override {}
    int Selection(Control) const override { return -1; }
    void ShowMessage(std::string_view, std::string_view, MessageIcon, bool) override {}
    void RequestRepaint(RepaintArea) override {}
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
    void OpenWithShell(const std::string&) override {}
    void ShowStatus(StatusField, std::string_view) override {}
};

// A meter whose engine runs with nobody watching it, its clock standing still, not measuring.
struct UnwatchedMeter {
    explicit UnwatchedMeter(const CounterSettings& settings);
    UnwatchedMeter(const UnwatchedMeter&) = delete;
    UnwatchedMeter& operator=(const UnwatchedMeter&) = delete;

    NoWindow window;
    ManualClock clock{0, LocalTime{}};
    Meter meter;
};

// The pulses the real detector finds in `stream` with `settings`, block by block as a replay
// feeds it, the last block scanned too.
int64_t CountPulses(std::span<const uint8_t> stream, const CounterSettings& settings);

}  // namespace vx

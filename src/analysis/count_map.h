#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vx {

// The detector's count at every threshold of one ladder and every dead time of another, worked
// out from the detector's view with the engine's rule: a frame strictly above the threshold is
// a pulse, and the dead time's frames after it are not looked at, across block borders too.
struct CountMap {
    std::vector<int32_t> levels;      // above the baseline, rising
    std::vector<int32_t> deadFrames;  // rising
    std::vector<int64_t> counts;      // one row of dead times per level
    double seconds = 0.0;

    int64_t At(size_t level, size_t dead) const { return counts[level * deadFrames.size() + dead]; }
};

CountMap MapCounts(std::span<const int16_t> view, int32_t baseline, std::vector<int32_t> levels,
                   std::vector<int32_t> deadFrames);

// The frames the detector counts at one threshold and dead time.
std::vector<int64_t> CountedFrames(std::span<const int16_t> view, int32_t baseline, int32_t level,
                                   int32_t deadFrames);

// The true count behind `counted` pulses of a non-paralysable dead time, Poisson arrivals
// assumed; negative where the dead time would hide nearly everything.
double DeadTimeCorrected(double counted, int32_t deadFrames, double seconds);

// The dead times to try: every frame up to a few, then steps of about 12 %, up to `longest`.
std::vector<int32_t> DeadTimeLadder(int32_t longest);

}  // namespace vx

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/count_map.h"

namespace vx {

// One threshold of the ladder: the shortest dead time past which its count no longer falls
// faster than a dead time's losses explain (the ringing no longer counts twice), and there
// the count and the true count it stands for.
struct LevelChoice {
    int32_t level = 0;
    int32_t deadFrames = 0;
    int64_t counted = 0;
    double corrected = -1.0;  // dead-time corrected; negative: no dead time settles it
    bool mainsLocked = false;
    bool fromLoneClicks = false;  // the dead time measured on lone clicks, not from the count
};

// The thresholds' counting plateau: the widest stretch of the ladder over which the corrected
// count stays the same, as a tube's count does over its voltage plateau.
struct CountPlateau {
    std::vector<LevelChoice> ladder;
    bool found = false;       // false: no flat stretch (clicks that overlap); `chosen` approximate
    size_t from = 0, to = 0;  // the plateau's ends in the ladder, inclusive
    size_t chosen = 0;        // the proposal's threshold in the ladder
};

// The longest dead time tried, 60 ms: past that, clicks are hidden by the dead time, not found.
constexpr int32_t kLongestDeadFrames = 662;

// `view` the detector's view; the ladder's levels above `baseline`, rising.
CountPlateau FindCountPlateau(std::span<const int16_t> view, int32_t baseline,
                              const std::vector<int32_t>& levels);

// Where the plateau's count is not `count` within its tolerance: the threshold of the ladder
// whose count comes nearest, no plateau (a hum's troughs make the count fall with the threshold).
void ChooseNearestCount(CountPlateau& p, double count);

// A ladder of `steps` thresholds from `low` to `high`, evenly spaced on a log scale.
std::vector<int32_t> LevelLadder(double low, double high, int steps);

}  // namespace vx

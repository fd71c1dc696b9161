#include "analysis/count_map.h"

#include <algorithm>
#include <cmath>

#include "engine/capture_format.h"

namespace vx {

namespace {

// Counting over the frames above the level alone: after a pulse the next candidate is the
// first one past the dead time, found by bisection, so a pass costs the pulses it finds.
int64_t CountAbove(const std::vector<int64_t>& above, int32_t deadFrames,
                   std::vector<int64_t>* counted) {
    int64_t count = 0;
    auto at = above.begin();
    while (at != above.end()) {
        ++count;
        if (counted) counted->push_back(*at);
        at = std::lower_bound(at + 1, above.end(), *at + deadFrames + 1);
    }
    return count;
}

std::vector<int64_t> FramesAbove(std::span<const int16_t> view, int32_t baseline, int32_t level) {
    std::vector<int64_t> above;
    for (size_t i = 0; i < view.size(); ++i)
        if (view[i] - baseline > level) above.push_back(static_cast<int64_t>(i));
    return above;
}

}  // namespace

CountMap MapCounts(std::span<const int16_t> view, int32_t baseline, std::vector<int32_t> levels,
                   std::vector<int32_t> deadFrames) {
    CountMap map;
    std::sort(levels.begin(), levels.end());
    std::sort(deadFrames.begin(), deadFrames.end());
    map.levels = std::move(levels);
    map.deadFrames = std::move(deadFrames);
    map.seconds = static_cast<double>(view.size()) / kSampleRate;
    map.counts.reserve(map.levels.size() * map.deadFrames.size());
    if (map.levels.empty()) return map;
    // Each level's frames are a subset of the lower level's: filter rather than rescan.
    std::vector<int64_t> above = FramesAbove(view, baseline, map.levels.front());
    for (int32_t level : map.levels) {
        std::erase_if(above,
                      [&](int64_t i) { return view[static_cast<size_t>(i)] - baseline <= level; });
        for (int32_t dead : map.deadFrames) map.counts.push_back(CountAbove(above, dead, nullptr));
    }
    return map;
}

std::vector<int64_t> CountedFrames(std::span<const int16_t> view, int32_t baseline, int32_t level,
                                   int32_t deadFrames) {
    std::vector<int64_t> counted;
    CountAbove(FramesAbove(view, baseline, level), deadFrames, &counted);
    return counted;
}

double DeadTimeCorrected(double counted, int32_t deadFrames, double seconds) {
    if (seconds <= 0.0) return counted;
    const double busy = counted * (deadFrames + 1.0) / kSampleRate / seconds;
    return busy < 0.9 ? counted / (1.0 - busy) : -1.0;
}

std::vector<int32_t> DeadTimeLadder(int32_t longest) {
    std::vector<int32_t> ladder;
    for (int32_t d = 1; d <= longest;
         d = std::max(d + 1, static_cast<int32_t>(std::lround(d * 1.12))))
        ladder.push_back(d);
    return ladder;
}

}  // namespace vx

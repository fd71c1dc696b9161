#include "analysis/count_plateau.h"

#include <algorithm>
#include <cmath>

#include "engine/capture_format.h"
#include "engine/interval_test.h"

namespace vx {

namespace {

// The most pulses a longer dead time may hide and still only hide close pairs at random: the
// Poisson count of those, `expected` on average, goes past it once in fifty.
int64_t MostLostAtRandom(double expected) {
    double term = std::exp(-std::max(0.0, expected)), below = term;
    int64_t k = 0;
    while (1.0 - below > 0.02 && k < 1000000) {
        ++k;
        term *= expected / static_cast<double>(k);
        below += term;
    }
    return k;
}

LevelChoice ChooseDeadTime(const CountMap& map, size_t level) {
    LevelChoice c;
    c.level = map.levels[level];
    const size_t m = map.deadFrames.size();
    std::vector<double> corrected(m);
    for (size_t j = 0; j < m; ++j)
        corrected[j] = DeadTimeCorrected(static_cast<double>(map.At(level, j)), map.deadFrames[j],
                                         map.seconds);
    // The first grid point at or past `frames`.
    auto past = [&](double frames) {
        size_t k = 0;
        while (k + 1 < m && map.deadFrames[k] < frames) ++k;
        return k;
    };
    for (size_t i = 0; i < m && corrected[i] >= 0.0; ++i) {
        // Past the ringing, a longer dead time hides only close pairs of clicks. Poisson
        // arrivals have few; clicks that come in clusters have more, at every interval alike:
        // how many a dead time from twice to four times this one hides tells how many.
        const double truth = corrected[i];
        const int64_t counted = map.At(level, i);
        const int32_t d = map.deadFrames[i];
        const size_t refFrom = past(2.0 * d + 2), refTo = past(4.0 * d + 4);
        const double clustered =
            refTo > refFrom ? static_cast<double>(map.At(level, refFrom) - map.At(level, refTo)) /
                                  (map.deadFrames[refTo] - map.deadFrames[refFrom])
                            : 0.0;
        bool flat = true;
        for (size_t j = i + 1; j < m && corrected[j] >= 0.0 && flat; ++j) {
            if (map.deadFrames[j] > 2 * d + 10) break;
            const double busy = (map.deadFrames[j] + 1.0) / kSampleRate / map.seconds;
            const double random = static_cast<double>(counted) - truth / (1.0 + truth * busy);
            const double expected = std::max(random, clustered * (map.deadFrames[j] - d));
            flat = counted - map.At(level, j) <= MostLostAtRandom(expected);
        }
        if (!flat) continue;
        c.deadFrames = map.deadFrames[i];
        c.counted = map.At(level, i);
        c.corrected = corrected[i];
        return c;
    }
    return c;
}

constexpr size_t kEnoughLone = 20;

// How long lone clicks stay above the level, ringing and second bumps included: the frame of
// the last return above it, from the count, for clicks with no other within 60 ms either side;
// -1 when too few are alone.
int32_t LoneRinging(std::span<const int16_t> view, int32_t baseline, const LevelChoice& c) {
    constexpr int64_t kLone = 662;
    const std::vector<int64_t> onsets = CountedFrames(view, baseline, c.level, c.deadFrames);
    std::vector<int64_t> spans;
    for (size_t k = 0; k < onsets.size(); ++k) {
        if (k > 0 && onsets[k] - onsets[k - 1] < kLone) continue;
        if (k + 1 < onsets.size() && onsets[k + 1] - onsets[k] < kLone) continue;
        int64_t last = onsets[k];
        const auto end =
            std::min<int64_t>(static_cast<int64_t>(view.size()), onsets[k] + kLone - 60);
        for (int64_t i = onsets[k]; i < end; ++i)
            if (view[static_cast<size_t>(i)] - baseline > c.level) last = i;
        spans.push_back(last - onsets[k]);
    }
    if (spans.size() < kEnoughLone) return -1;
    const auto at = spans.size() * 19 / 20;
    std::nth_element(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(at), spans.end());
    return static_cast<int32_t>(spans[at]);
}

bool Usable(const LevelChoice& c) {
    return c.corrected >= 3.0 && !c.mainsLocked;
}

double Tolerance(double count) {
    return 1.0 + 0.015 * count;
}

// The widest stretch, on the log scale of the levels, whose corrected counts agree. Another
// nearly as wide that counts a tenth more makes the widest a gap in the clicks' heights, which
// few clicks leave: the clicks it misses are clicks too (ringing counted twice adds far less).
bool WidestFlat(const std::vector<LevelChoice>& ladder, size_t& from, size_t& to) {
    constexpr double kNearlyAsWide = 0.6, kMore = 1.1;
    struct Stretch {
        size_t from, to;
        double width;
    };
    std::vector<Stretch> stretches;
    double widest = -1.0;
    for (size_t a = 0; a < ladder.size(); ++a) {
        if (!Usable(ladder[a])) continue;
        double low = ladder[a].corrected, high = low;
        size_t b = a;
        while (b + 1 < ladder.size() && Usable(ladder[b + 1])) {
            const double v = ladder[b + 1].corrected;
            if (std::max(high, v) - std::min(low, v) > Tolerance(std::min(low, v))) break;
            low = std::min(low, v), high = std::max(high, v);
            ++b;
        }
        const double width = std::log(static_cast<double>(ladder[b].level) / ladder[a].level);
        stretches.push_back({a, b, width});
        if (width > widest) widest = width, from = a, to = b;
    }
    if (widest <= 0.0) return false;
    double most = ladder[from].corrected;
    for (const Stretch& s : stretches) {
        const double count = ladder[s.from].corrected;
        if (s.width >= kNearlyAsWide * widest && count > kMore * most + Tolerance(most))
            most = count, from = s.from, to = s.to;
    }
    return true;
}

// Inside the plateau, the thresholds that need the shortest dead time lose the fewest close
// pairs; of those, the middle of the longest stretch.
size_t MiddleOfShortest(const std::vector<LevelChoice>& ladder, size_t from, size_t to) {
    int32_t shortest = ladder[from].deadFrames;
    for (size_t i = from; i <= to; ++i) shortest = std::min(shortest, ladder[i].deadFrames);
    // One step of the dead-time ladder is the same dead time, measured a little differently.
    auto fits = [&](size_t i) { return ladder[i].deadFrames <= shortest * 1.13 + 1.0; };
    size_t bestFrom = from, bestLength = 0;
    for (size_t i = from; i <= to;) {
        if (!fits(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 <= to && fits(j + 1)) ++j;
        if (j - i + 1 > bestLength) bestLength = j - i + 1, bestFrom = i;
        i = j + 1;
    }
    return bestFrom + (bestLength - 1) / 2;
}

// With no plateau, the level where the corrected count changes least from its neighbours.
size_t Flattest(const std::vector<LevelChoice>& ladder) {
    size_t best = 0;
    double bestSlope = 1e300;
    for (size_t i = 0; i < ladder.size(); ++i) {
        if (!Usable(ladder[i])) continue;
        const size_t lo = i > 0 && Usable(ladder[i - 1]) ? i - 1 : i;
        const size_t hi = i + 1 < ladder.size() && Usable(ladder[i + 1]) ? i + 1 : i;
        if (lo == hi) continue;
        const double slope = std::abs(ladder[hi].corrected - ladder[lo].corrected) /
                             ladder[i].corrected /
                             std::log(static_cast<double>(ladder[hi].level) / ladder[lo].level);
        if (slope < bestSlope) bestSlope = slope, best = i;
    }
    return best;
}

}  // namespace

void ChooseNearestCount(CountPlateau& p, double count) {
    if (p.ladder.empty() || count < 3.0) return;
    if (std::abs(p.ladder[p.chosen].corrected - count) <= Tolerance(count)) return;
    // A higher threshold only loses clicks: a level counting more than a lower one counts its
    // ringing twice, a dead time too short for it.
    size_t best = p.chosen;
    double fewest = 1e300;
    for (size_t i = 0; i < p.ladder.size(); ++i) {
        const LevelChoice& c = p.ladder[i];
        if (!Usable(c) || c.corrected > fewest + Tolerance(fewest)) continue;
        fewest = std::min(fewest, c.corrected);
        if (std::abs(c.corrected - count) < std::abs(p.ladder[best].corrected - count)) best = i;
    }
    if (best == p.chosen) return;
    p.found = false;
    p.chosen = p.from = p.to = best;
}

std::vector<int32_t> LevelLadder(double low, double high, int steps) {
    std::vector<int32_t> levels;
    low = std::max(1.0, low);
    high = std::max(high, low * 1.01);
    for (int i = 0; i < steps; ++i) {
        const auto level = static_cast<int32_t>(
            std::lround(low * std::pow(high / low, i / static_cast<double>(steps - 1))));
        if (levels.empty() || level > levels.back()) levels.push_back(level);
    }
    return levels;
}

CountPlateau FindCountPlateau(std::span<const int16_t> view, int32_t baseline,
                              const std::vector<int32_t>& levels) {
    CountPlateau p;
    const CountMap map = MapCounts(view, baseline, levels, DeadTimeLadder(kLongestDeadFrames));
    for (size_t i = 0; i < map.levels.size(); ++i) {
        LevelChoice c = ChooseDeadTime(map, i);
        if (c.corrected >= 3.0) {
            // Enough lone clicks show how long the ringing lasts, rare late returns included,
            // which the count cannot tell from chance; and a close pair is no ringing.
            const int32_t ringing = LoneRinging(view, baseline, c);
            if (ringing >= 0) {
                size_t j = 0;
                while (j + 1 < map.deadFrames.size() && map.deadFrames[j] < ringing + 3) ++j;
                c.deadFrames = map.deadFrames[j];
                c.fromLoneClicks = true;
                c.counted = map.At(i, j);
                c.corrected =
                    DeadTimeCorrected(static_cast<double>(c.counted), c.deadFrames, map.seconds);
            }
        }
        if (c.corrected >= 3.0) {
            // A hum crossing the threshold every period counts as steadily as clicks do.
            const std::vector<int64_t> frames =
                CountedFrames(view, baseline, c.level, c.deadFrames);
            std::vector<int64_t> intervals;
            for (size_t k = 1; k < frames.size(); ++k)
                intervals.push_back(frames[k] - frames[k - 1]);
            c.mainsLocked = TestIntervals(intervals, c.deadFrames).MainsLocked();
        }
        p.ladder.push_back(c);
    }
    if (p.ladder.empty()) return p;
    // Every level in step with the mains is a pulser's clicks (or a test's), not a hum: count them.
    if (std::none_of(p.ladder.begin(), p.ladder.end(), Usable))
        for (LevelChoice& c : p.ladder) c.mainsLocked = false;
    size_t from = 0, to = 0;
    if (WidestFlat(p.ladder, from, to) && to > from) {
        p.found = true;
        p.from = from, p.to = to;
        p.chosen = MiddleOfShortest(p.ladder, from, to);
    } else {
        p.chosen = Flattest(p.ladder);
        p.from = p.to = p.chosen;
    }
    return p;
}

}  // namespace vx

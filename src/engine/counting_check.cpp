/*
 * Watches the counting block by block and tells when it stops or starts again to look like a
 * tube's. CheckBlock gathers intervals and counts per ten blocks, and once every ten blocks LookAt
 * tests them and FaultOf names at most one fault. A change is returned only when the fault told
 * differs from the one before. Taking a fault back needs a run of looks that pass Clean, whose
 * limits are stricter than FaultOf's. All state lives in the caller's CountingCheck, so blocks
 * must come in stream order.
 */
#include "engine/counting_check.h"

#include <cstdio>
#include <vector>

namespace vx {

namespace {

// Seconds of counts before their spread says anything, and looks in a row without a fault
// before a told one is taken back.
constexpr size_t kFewestSeconds = 300;
constexpr int32_t kCleanChecksToClear = 60;

struct Look {
    IntervalFindings intervals;
    double dispersion = 1.0;
    double spread = 0.0;
    bool spreadKnown = false;
};

// The deques are copied because the tests take spans, which need contiguous storage. Until there
// are enough seconds, dispersion stays at 1 and spreadKnown keeps it out of the verdict.
Look LookAt(const CountingCheck& c) {
    Look look;
    const std::vector<int64_t> intervals(c.intervals.begin(), c.intervals.end());
    look.intervals = TestIntervals(intervals, c.deadFrames);
    if (c.secondCounts.size() >= kFewestSeconds) {
        const std::vector<int64_t> counts(c.secondCounts.begin(), c.secondCounts.end());
        look.dispersion = DispersionIndex(counts);
        look.spread = DispersionSpread(static_cast<int64_t>(counts.size()));
        look.spreadKnown = true;
    }
    return look;
}

// The first match wins: ringing and hum can also raise the dispersion, so Bursts is left for what
// the interval tests do not explain.
CountingFault FaultOf(const Look& look) {
    if (look.intervals.DoubleCounts()) return CountingFault::DoubleCounts;
    if (look.intervals.MainsLocked()) return CountingFault::Mains;
    // Far past what a day of looks at Poisson counts shows.
    if (look.spreadKnown && look.dispersion > 1.0 + 8.0 * look.spread) return CountingFault::Bursts;
    return CountingFault::None;
}

// Well inside what a tube shows, so that a fault near its limit is not told and taken back
// over and over.
bool Clean(const Look& look) {
    // With 600 seconds the spread is about 0.058, so Bursts starts above a dispersion of about
    // 1.46 and a clean look needs less than about 1.23. Between the two a look is neither a fault
    // nor clean.
    return look.intervals.shortExcessSigma < 3.0 && look.intervals.mainsLocking < 0.3 &&
           (!look.spreadKnown || look.dispersion < 1.0 + 4.0 * look.spread);
}

std::string Describe(CountingFault fault, const Look& look) {
    char text[400];
    const IntervalFindings& f = look.intervals;
    switch (fault) {
        case CountingFault::DoubleCounts:
            std::snprintf(text, sizeof text,
                          "double counts: %lld of the last %lld intervals end within 10 ms of the "
                          "dead time, %.0f expected of a tube; the ringing counts twice: lengthen "
                          "the dead time or raise the threshold (vextrion --analyze proposes both)",
                          static_cast<long long>(f.shortObserved),
                          static_cast<long long>(f.intervals), f.shortExpected);
            break;
        case CountingFault::Mains:
            std::snprintf(text, sizeof text,
                          "mains interference: the counts keep step with %.0f Hz (%.0f %% locked); "
                          "raise the threshold above the hum or keep the cable from mains wiring "
                          "(vextrion --analyze shows the hum)",
                          f.mainsHz, 100.0 * f.mainsLocking);
            break;
        case CountingFault::Bursts:
            std::snprintf(text, sizeof text,
                          "counts far from random: from second to second they vary %.1f times "
                          "their mean, a tube's 1; interference or a loose contact (vextrion "
                          "--analyze shows the signal)",
                          look.dispersion);
            break;
        case CountingFault::None:
            std::snprintf(text, sizeof text, "counting looks like a tube's again");
            break;
    }
    return text;
}

}  // namespace

const char* CountingFaultName(CountingFault fault) {
    switch (fault) {
        case CountingFault::DoubleCounts:
            return "double counts";
        case CountingFault::Mains:
            return "mains interference";
        case CountingFault::Bursts:
            return "not random";
        case CountingFault::None:
            break;
    }
    return "none";
}

std::optional<CountingChange> CheckBlock(CountingCheck& c, const int32_t* pulseFrames,
                                         size_t pulses, int32_t blockFrames, int32_t deadFrames) {
    std::optional<CountingChange> change;
    // The initial -1 brings the first block through here too. The frame count runs on and a told
    // fault stays told, so it still has to be cleared by clean looks under the new dead time.
    if (deadFrames != c.deadFrames) {
        // Other settings, other intervals: what was seen no longer says anything.
        c.deadFrames = deadFrames;
        c.intervals.clear();
        c.secondCounts.clear();
        c.countThisSecond = 0;
        c.blocksThisSecond = 0;
        c.lastPulse = -1;
        c.cleanChecks = 0;
    }
    for (size_t k = 0; k < pulses; ++k) {
        // Stream frames let an interval cross a block's edge: with the last pulse at 990 and a
        // block starting at 1000, a pulse at 5 in it gives 15. The block's length is therefore
        // added only after this loop.
        const int64_t at = c.frame + pulseFrames[k];
        // The first pulse after a start or reset has no predecessor and gives no interval.
        if (c.lastPulse >= 0) {
            c.intervals.push_back(at - c.lastPulse);
            if (c.intervals.size() > CountingCheck::kCheckedIntervals) c.intervals.pop_front();
        }
        c.lastPulse = at;
    }
    c.frame += blockFrames;
    c.countThisSecond += static_cast<int64_t>(pulses);
    if (++c.blocksThisSecond < CountingCheck::kBlocksPerCheck) return change;
    c.secondCounts.push_back(c.countThisSecond);
    if (c.secondCounts.size() > CountingCheck::kCheckedSeconds) c.secondCounts.pop_front();
    c.countThisSecond = 0;
    c.blocksThisSecond = 0;
    // The second's count is already kept, so the dispersion gathers even while pulses are too few
    // for a look.
    if (c.intervals.size() < CountingCheck::kFewestIntervals) return change;

    const Look look = LookAt(c);
    c.last = look.intervals;
    c.dispersion = look.dispersion;
    const CountingFault seen = FaultOf(look);
    if (seen != CountingFault::None) {
        c.cleanChecks = 0;
        // A lasting fault is told once; a different one replaces it directly, without a clean
        // spell between.
        if (seen != c.fault) {
            change = CountingChange{seen, c.fault, Describe(seen, look)};
            c.fault = seen;
        }
    } else if (c.fault != CountingFault::None) {
        // A look that is not clean starts the run over, so the fault is taken back only after 60
        // clean looks in a row, about a minute.
        c.cleanChecks = Clean(look) ? c.cleanChecks + 1 : 0;
        if (c.cleanChecks >= kCleanChecksToClear) {
            change = CountingChange{CountingFault::None, c.fault, Describe(seen, look)};
            c.fault = CountingFault::None;
            c.cleanChecks = 0;
        }
    }
    return change;
}

}  // namespace vx

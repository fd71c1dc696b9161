#include "analysis/signal_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "analysis/click_finding.h"
#include "analysis/click_shape_proposal.h"
#include "analysis/count_plateau.h"
#include "analysis/detector_view.h"
#include "analysis/signal_levels.h"
#include "engine/capture_format.h"
#include "engine/interval_test.h"
#include "engine/measurement_events.h"
#include "engine/pulse_detector.h"

namespace vx {

namespace {

constexpr double kToneFromMs = 5.0;  // longer dead times read better on the 100 ms scope
constexpr int kLevels = 48;
constexpr double kDeadMargin = 1.1;
// Close pairs that come more often than chance, as a busy tube's speaker shows, are still clicks.
constexpr double kShapesTrusted = 8.0;
constexpr double kFarFewer = 0.85;
constexpr double kTallerWay = 2.5;
constexpr double kSubStep = 1.5;

}  // namespace

CounterSettings WithProposal(CounterSettings s, const ProposedSettings& p) {
    s.polarityInverted = p.inverted ? 1 : 0;
    s.dcOffset = p.dcOffset;
    s.triggerThreshold = p.threshold;
    s.pulseShape = p.shape;
    (p.shape == PulseShape::Tone ? s.toneDeadTimeMs : s.pulseDeadTimeMs) = p.deadTimeMs;
    return s;
}

namespace {

// Whether the dip of the height density around bin `b`, under shoulders of `shoulder` each side,
// is what a few excursions' chance gaps give: the bins it spans, below a quarter of the
// shoulder, hold no fewer excursions than a Poisson count of that many bins' worth of the
// shoulder gives once in a thousand.
bool ChanceDip(const std::vector<double>& density, const std::vector<double>& smooth, size_t b,
               double shoulder) {
    size_t from = b, to = b;
    while (from > 0 && smooth[from - 1] < shoulder / 4.0) --from;
    while (to + 1 < smooth.size() && smooth[to + 1] < shoulder / 4.0) ++to;
    double held = 0.0;
    for (size_t k = from; k <= to; ++k) held += density[k];
    const double expected = shoulder * static_cast<double>(to - from + 1);
    double term = std::exp(-expected), below = term;
    for (int k = 1; k <= static_cast<int>(held); ++k) {
        term *= expected / k;
        below += term;
    }
    return below >= 1e-3;
}

// The valley of the excursions' heights between the noise's (hiss, crackle, a hum, ringing
// lobes) and the clicks', where one stands out: the lowest threshold worth trying. 0: none.
double HeightValley(std::span<const int16_t> view, int32_t baseline, int32_t noiseCeiling) {
    constexpr double kBin = 0.1;  // of the natural log of the height
    std::vector<double> density;
    for (const Excursion& e : FindExcursions(view, baseline, noiseCeiling)) {
        const auto bin =
            static_cast<size_t>(std::log(static_cast<double>(e.peak) / noiseCeiling) / kBin);
        if (bin >= density.size()) density.resize(bin + 1, 0.0);
        density[bin] += 1.0;
    }
    if (density.size() < 5) return 0.0;
    std::vector<double> smooth(density.size());
    for (size_t b = 0; b < density.size(); ++b)
        smooth[b] = (density[b > 0 ? b - 1 : b] + 2.0 * density[b] +
                     density[b + 1 < density.size() ? b + 1 : b]) /
                    4.0;
    double deepest = 0.0, valley = 0.0;
    for (size_t b = 1; b + 1 < smooth.size(); ++b) {
        const double below =
            *std::max_element(smooth.begin(), smooth.begin() + static_cast<std::ptrdiff_t>(b));
        double above = 0.0, clicks = 0.0;
        for (size_t k = b + 1; k < smooth.size(); ++k)
            above = std::max(above, smooth[k]), clicks += density[k];
        if (clicks < 3.0) break;
        const double shoulder = std::min(below, above);
        const double depth = shoulder / std::max(smooth[b], 0.25);
        if (depth > deepest && !ChanceDip(density, smooth, b, shoulder))
            deepest = depth,
            valley = noiseCeiling * std::exp(kBin * (static_cast<double>(b) + 0.5));
    }
    // A shallow dip is the ringing's lobes or a spread of click heights, not two populations.
    return deepest >= 4.0 ? valley : 0.0;
}

// The detector's view with one polarity, its clicks and its counting plateau.
struct PolarityTrial {
    bool inverted = false;
    int16_t dcOffset = 0;
    std::vector<int16_t> view;
    ViewNoise noise;
    std::vector<Click> clicks;  // those that stand out of the noise
    std::vector<int32_t> heights;
    CountPlateau plateau;

    bool HumTakenOut() const { return !noise.withoutHum.empty(); }
    // The view the clicks are found in: without the hum, where there is one.
    std::span<const int16_t> CleanView() const {
        return noise.withoutHum.empty() ? std::span<const int16_t>(view) : noise.withoutHum;
    }
    bool Counts() const {
        return !plateau.ladder.empty() && plateau.ladder[plateau.chosen].corrected >= 3.0;
    }
    double PlateauWidth() const {
        if (!plateau.found) return 0.0;
        return std::log(static_cast<double>(plateau.ladder[plateau.to].level) /
                        plateau.ladder[plateau.from].level);
    }
};

PolarityTrial Try(std::span<const uint8_t> stream, bool inverted, int16_t dcOffset, const Hum& hum,
                  bool quietWithoutHum, int32_t step) {
    PolarityTrial t;
    t.inverted = inverted;
    t.dcOffset = dcOffset;
    CounterSettings conditioning;
    conditioning.polarityInverted = inverted ? 1 : 0;
    conditioning.dcOffset = dcOffset;
    t.view = DetectorView(stream, conditioning);
    t.noise = MeasureViewNoise(t.view, hum, quietWithoutHum);
    // A hum is no click: the clicks are told from the noise without it, where it is taken out.
    const std::span<const int16_t> clean = t.CleanView();
    const int32_t ceiling = t.noise.humlessCeiling;
    int32_t highest = 0;
    for (const Click& c : FindClicks(clean, t.noise.baseline, 3 * ceiling)) {
        t.heights.push_back(c.peak);
        if (c.peak < 4 * ceiling) continue;
        t.clicks.push_back(c);
        highest = std::max(highest, c.peak);
    }
    if (t.clicks.size() < 3) return t;
    // From the noise (and a hum's crests, which the detector sees as they are) up to the
    // tallest click on them: the count falls off both ends, the plateau lies between.
    const int32_t crest =
        t.noise.withoutHum.empty() ? 0 : static_cast<int32_t>(std::ceil(hum.amplitude));
    const double valley = 0.7 * HeightValley(clean, t.noise.baseline, ceiling);
    // Below a step and a half of a coarse source, thresholds are not told apart: the click's
    // tail falls through whole steps, which the converter's ringing blurs.
    const double low = std::max({static_cast<double>(t.noise.ceiling), 1.1 * hum.amplitude,
                                 valley + crest, kSubStep * step});
    const double high = 0.95 * std::min(highest + crest, 32767 - t.noise.baseline);
    t.plateau = FindCountPlateau(t.view, t.noise.baseline, LevelLadder(low, high, kLevels));
    if (t.HumTakenOut()) {
        // Over a hum far above the noise no count stays flat: a threshold above its crests
        // misses the clicks its troughs carry down, the more the lower it is. Without the hum
        // the clicks count as on a plateau; over it, the threshold nearest that count is best.
        const CountPlateau without = FindCountPlateau(
            clean, t.noise.baseline,
            LevelLadder(std::max<double>(ceiling, valley),
                        0.95 * std::min(highest, 32767 - t.noise.baseline), kLevels));
        if (!without.ladder.empty())
            ChooseNearestCount(t.plateau, without.ladder[without.chosen].corrected);
    }
    return t;
}

bool ChooseInverted(const DepartureVote& vote, const PolarityTrial& up, const PolarityTrial& down) {
    if (up.Counts() != down.Counts()) return down.Counts();
    const int64_t votes = vote.up + vote.down;
    if (votes >= 5 && 10 * std::max(vote.up, vote.down) >= 7 * votes) return vote.down > vote.up;
    // Ringing that swings both ways alike: the polarity that counts more steadily.
    return down.PlateauWidth() > 1.2 * up.PlateauWidth();
}

// The proposal's count by the real detector, and how its intervals and spread per second look.
void CheckProposal(std::span<const uint8_t> stream, SignalAnalysis& a) {
    const ProposedSettings& p = a.proposal;
    const int64_t frames = static_cast<int64_t>(stream.size()) / kBlockAlign;
    const double minutes = a.seconds / 60.0;
    CounterSettings proposed;
    ApplyStartupSettings(proposed);
    proposed = WithProposal(proposed, p);
    a.counted = CountPulses(stream, proposed);
    a.countedPerMinute = static_cast<double>(a.counted) / minutes;
    const int32_t deadInForce = ComputeSpans(proposed, kBlockBytes).deadFrames;
    const double perSecond = a.countedPerMinute / 60.0;
    a.deadTimeLoss = std::min(0.99, perSecond * DetectorDeadTimeSeconds(deadInForce));

    // The proposal checked as the live check will check it: intervals and spread per second.
    CounterSettings conditioning;
    conditioning.polarityInverted = p.inverted ? 1 : 0;
    conditioning.dcOffset = p.dcOffset;
    const std::vector<int64_t> counted =
        CountedFrames(DetectorView(stream, conditioning), 0, p.threshold, deadInForce);
    a.intervalFrames.clear();
    for (size_t k = 1; k < counted.size(); ++k)
        a.intervalFrames.push_back(counted[k] - counted[k - 1]);
    a.intervals = TestIntervals(a.intervalFrames, deadInForce);

    std::vector<int64_t> perSecondCounts(
        static_cast<size_t>(std::max<int64_t>(1, frames / kSampleRate)), 0);
    for (int64_t f : counted) {
        const auto s = static_cast<size_t>(f / kSampleRate);
        if (s < perSecondCounts.size()) ++perSecondCounts[s];
    }
    a.dispersion = DispersionIndex(perSecondCounts);
    a.dispersionSpread = DispersionSpread(static_cast<int64_t>(perSecondCounts.size()));
}

int32_t DeadFramesOf(const ProposedSettings& p) {
    CounterSettings s;
    ApplyStartupSettings(s);
    return ComputeSpans(WithProposal(s, p), kBlockBytes).deadFrames;
}

// The analysis finished with one polarity's trial: the clicks' figures, the plateau's
// proposal, checked, and the clicks' own shapes' proposal where it does better.
SignalAnalysis FromTrial(std::span<const uint8_t> stream, SignalAnalysis a,
                         const PolarityTrial& t) {
    ProposedSettings& p = a.proposal;
    p.inverted = t.inverted;
    p.dcOffset = t.dcOffset;
    const std::vector<int16_t>& view = t.view;
    const ViewNoise& noise = t.noise;
    a.baseline = noise.baseline;
    a.noiseCeiling = noise.ceiling;
    a.heights = t.heights;
    if (!t.Counts()) {
        a.noPulsesReason = t.clicks.size() < 3
                               ? "no clicks stand out of the noise (it reaches " +
                                     std::to_string(noise.humlessCeiling) + "; " +
                                     std::to_string(t.clicks.size()) +
                                     " excursions go beyond four times that)"
                               : std::string("no threshold counts the clicks steadily");
        return a;
    }
    a.pulsesFound = true;

    const std::span<const int16_t> clean = t.CleanView();
    std::vector<double> halfWidths;
    for (const Click& c : t.clicks) {
        a.clickFrames.push_back(c.start);
        int64_t first = -1, last = -1;
        const int64_t stop = c.Single() ? c.end + 1 : c.later.front();
        for (int64_t k = c.start; k < stop; ++k) {
            if (clean[static_cast<size_t>(k)] - noise.baseline < c.peak / 2) continue;
            if (first < 0) first = k;
            last = k;
        }
        halfWidths.push_back(FrameMs(static_cast<double>(last - first + 1)));
        a.doublets += static_cast<int64_t>(c.later.size());
        if (c.peak >= 32767 - noise.baseline - 1) ++a.clippedClicks;
    }
    a.halfHeightMs = Quantile(halfWidths, 0.5);
    const double minutes = a.seconds / 60.0;

    const CountPlateau& plateau = t.plateau;
    const LevelChoice& chosen = plateau.ladder[plateau.chosen];
    a.plateauFound = plateau.found;
    a.overHum = t.HumTakenOut();
    a.plateauLow = noise.baseline + plateau.ladder[plateau.from].level;
    a.plateauHigh = noise.baseline + plateau.ladder[plateau.to].level;
    for (const LevelChoice& c : plateau.ladder)
        a.ladder.push_back({noise.baseline + c.level, c.corrected, c.deadFrames});
    a.estimatedClicks = chosen.corrected;
    a.clicksPerMinute = chosen.corrected / minutes;
    const int32_t level = chosen.level;
    // A tenth more than the count's own knee: a ringing tail too rare to tell from chance in a
    // short recording still counts twice; a tenth more costs a tenth more dead-time loss.
    const auto deadFrames = static_cast<int64_t>(
        std::lround(chosen.deadFrames * (chosen.fromLoneClicks ? 1.0 : kDeadMargin)));
    p.threshold = noise.baseline + level;
    p.shape = FrameMs(static_cast<double>(deadFrames)) > kToneFromMs ? PulseShape::Tone
                                                                     : PulseShape::Pulse;
    p.deadTimeMs = std::min(1000.0, RoundUpDeadTime(deadFrames, p.shape));
    a.ringingMs = FrameMs(static_cast<double>(deadFrames));

    GapsAndTraces(a, view, noise.baseline, level, deadFrames);

    CheckProposal(stream, a);
    a.ringingMs = FrameMs(static_cast<double>(DeadFramesOf(p)));
    // The clicks' own shapes tell a close second click from ringing, which the count alone
    // cannot: their proposal wins where it needs a shorter dead time, counts as randomly and
    // misses none of the clicks the plateau counts.
    SignalAnalysis measured;
    measured.seconds = a.seconds;
    std::copy(std::begin(a.channels), std::end(a.channels), std::begin(measured.channels));
    // The clicks' shapes are read above the noise as it stands, hum and all, where they stand
    // out of that; a hum far above the noise leaves them only the noise without it.
    ViewNoise asItStands = MeasureViewNoise(view);
    asItStands.ceiling = std::max(asItStands.ceiling, noise.ceiling);
    SignalAnalysis shapes =
        ClickShapeAnalysis(stream, measured, view, asItStands, t.inverted, t.dcOffset);
    if (!shapes.pulsesFound && !noise.withoutHum.empty())
        shapes = ClickShapeAnalysis(stream, measured, view, noise, t.inverted, t.dcOffset);
    if (shapes.pulsesFound) {
        SignalAnalysis b = a;
        b.proposal = shapes.proposal;
        CheckProposal(stream, b);
        if (b.intervals.shortExcessSigma < kShapesTrusted &&
            b.intervals.shortExcessSigma < a.intervals.shortExcessSigma + 5.0 &&
            !b.intervals.MainsLocked() && DeadFramesOf(b.proposal) < DeadFramesOf(a.proposal) &&
            static_cast<double>(b.counted) >= 0.995 * static_cast<double>(a.counted)) {
            a = std::move(b);
            a.fromShapes = true;
        }
    }
    return a;
}

}  // namespace

SignalAnalysis AnalyzeSignal(std::span<const uint8_t> stream, int32_t sourceStep) {
    SignalAnalysis a;
    int32_t lowest = 0, highest = 0;
    Hum hum;
    if (!MeasureStream(stream, a, lowest, highest, hum)) return a;

    a.departures = VoteFirstDeparture(stream, a.channels, hum);
    // A hum far above the noise hides the quiet between the clicks: where no click stands out
    // of the noise measured with it, the quiet is looked for with the hum taken out. Both
    // polarities are looked at alike, so a flipped recording is counted as the original.
    auto tryPolarity = [&](bool inverted, bool quietWithoutHum) {
        const int16_t offset = ChooseOffset(a.channels, inverted, lowest, highest);
        PolarityTrial t = Try(stream, inverted, offset, hum, quietWithoutHum, sourceStep);
        if (!t.Counts() && hum.hz > 0 && !t.HumTakenOut())
            t = Try(stream, inverted, offset, hum, true, sourceStep);
        return t;
    };
    PolarityTrial up = tryPolarity(false, false);
    PolarityTrial down = tryPolarity(true, up.HumTakenOut());
    if (down.HumTakenOut() && !up.HumTakenOut()) up = tryPolarity(false, true);
    auto medianPeak = [](const PolarityTrial& t) {
        std::vector<int32_t> peaks;
        for (const Click& c : t.clicks) peaks.push_back(c.peak);
        return static_cast<double>(Quantile(peaks, 0.5));
    };
    a.positivePeak = medianPeak(up);
    a.negativePeak = medianPeak(down);
    // Clicks that first swing one way clearly are counted that way; ringing that swings both
    // ways alike is counted the way whose proposal leaves fewer short intervals over.
    const int64_t votes = a.departures.up + a.departures.down;
    const bool decisive =
        votes >= 5 && 10 * std::max(a.departures.up, a.departures.down) >= 7 * votes;
    if (up.Counts() != down.Counts() || decisive) {
        const PolarityTrial& chosen = ChooseInverted(a.departures, up, down) ? down : up;
        return FromTrial(stream, std::move(a), chosen);
    }
    // Pulses far taller one way than their ringing swings back the other are counted that way.
    if (std::max(a.positivePeak, a.negativePeak) >=
        kTallerWay * std::min(a.positivePeak, a.negativePeak))
        return FromTrial(stream, std::move(a), a.negativePeak > a.positivePeak ? down : up);
    SignalAnalysis asCome = FromTrial(stream, a, up);
    SignalAnalysis inverted = FromTrial(stream, std::move(a), down);
    // Fewer short intervals than chance is no better than as many.
    const double comeExcess = std::max(0.0, asCome.intervals.shortExcessSigma);
    const double invertedExcess = std::max(0.0, inverted.intervals.shortExcessSigma);
    // A polarity that counts far fewer clicks, and no more randomly, misses clicks the other
    // finds: its threshold stands above some of them (a hum's troughs carry them down).
    // Within two sigma, short intervals are as chance gives them.
    auto missesClicks = [](const SignalAnalysis& x, double xExcess, const SignalAnalysis& y,
                           double yExcess) {
        return static_cast<double>(x.counted) < kFarFewer * static_cast<double>(y.counted) &&
               yExcess < std::max(2.0, xExcess + 1.0);
    };
    if (missesClicks(inverted, invertedExcess, asCome, comeExcess)) return asCome;
    if (missesClicks(asCome, comeExcess, inverted, invertedExcess)) return inverted;
    if (std::abs(comeExcess - invertedExcess) >= 1.0)
        return invertedExcess < comeExcess ? inverted : asCome;
    // As random either way: the polarity that counts more steadily.
    return down.PlateauWidth() > up.PlateauWidth() ? inverted : asCome;
}

}  // namespace vx

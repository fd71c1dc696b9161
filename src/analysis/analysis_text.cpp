/*
 * Turns a finished signal analysis into text: a report, a histogram of pulse heights made of #
 * signs, and the proposal as command-line options. AnalysisReport includes the output of the other
 * two, so its last line carries the same options that ProposalOptions gives alone. What describes
 * the recording itself comes first; when no pulses were found the report stops there with the
 * reason, because the remaining lines depend on the proposal. The analysis is read and not
 * changed.
 */
#include "analysis/analysis_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "log/format_text.h"

namespace vx {

namespace {

constexpr int kBins = 16;
// Must agree with the %-40s in the histogram's row format, or the counts after the bars no longer
// line up.
constexpr int kBarWidth = 40;

// A tone's dead time is given in whole milliseconds, a pulse's to a tenth: 90.4 becomes "90" for a
// tone and "90.4" for a pulse. The report and the options both use this, so they show the same
// figure.
std::string DeadTimeText(const ProposedSettings& p) {
    return p.shape == PulseShape::Tone ? FormatText("%.0f", p.deadTimeMs)
                                       : FormatText("%.1f", p.deadTimeMs);
}

}  // namespace

// A pulse proposal might read "--polarity inverted --dc-offset -12 --threshold 900 --shape pulse
// --dead-time 0.4". The threshold is the raw value, not its height above the baseline.
std::string ProposalOptions(const ProposedSettings& p) {
    return FormatText("--polarity %s --dc-offset %d --threshold %d --shape %s --dead-time %s",
                      p.inverted ? "inverted" : "normal", p.dcOffset, p.threshold,
                      p.shape == PulseShape::Tone ? "tone" : "pulse", DeadTimeText(p).c_str());
}

std::string HeightHistogram(const SignalAnalysis& a) {
    // An empty result adds no rows to the report, and minmax_element below needs at least one
    // height to point at.
    if (a.heights.empty()) return "";
    const auto [lowest, highest] = std::minmax_element(a.heights.begin(), a.heights.end());
    // The threshold's place is shown too, and clicks all of one height get room around them.
    const int32_t level = a.pulsesFound ? a.proposal.threshold - a.baseline : *lowest;
    // The floor of 1 keeps the logarithm defined for heights of zero or less; high is at least
    // twice low, so the step between bins is above zero.
    const double low = std::max(1.0, 0.8 * std::min(*lowest, level));
    const double high = std::max(1.05 * *highest, low * 2);
    // Log-spaced: the noise's excursions and the clicks lie decades apart.
    std::array<int64_t, kBins> counts{};
    // Each bin is wider than the one before by a fixed factor. From 100 to 25600 the factor is
    // 256^(1/16), about 1.41, so the first rows read 100 - 140 and 141 - 199.
    const double step = std::log(high / low) / kBins;
    // Values below low go into the first bin and values past high into the last, so a threshold
    // above every click still gets a row.
    auto binOf = [&](double v) {
        return std::clamp(static_cast<int>(std::log(std::max(v, low) / low) / step), 0, kBins - 1);
    };
    for (int32_t h : a.heights) ++counts[static_cast<size_t>(binOf(h))];
    const int64_t most = *std::max_element(counts.begin(), counts.end());
    // -1 matches no row, so the threshold mark is left out when no pulses were found.
    const int marked = a.pulsesFound ? binOf(a.proposal.threshold - a.baseline) : -1;
    std::string text;
    for (int b = 0; b < kBins; ++b) {
        const auto from = static_cast<int64_t>(std::llround(low * std::exp(step * b)));
        // One less than the next bin's start, so that neighbouring rows do not overlap. Where bins
        // are narrower than one unit this can fall below from, as with 1 and 0 at the bottom of a
        // scale from 1 to 2; the row then prints 1 - 1.
        const auto to = static_cast<int64_t>(std::llround(low * std::exp(step * (b + 1)))) - 1;
        const int64_t n = counts[static_cast<size_t>(b)];
        // Rounded up, so a bin with a single click still shows: 1 of 1000 gives (40 + 999) / 1000
        // = 1 sign. An empty bin gives 0 and the fullest exactly 40.
        const auto bar = static_cast<size_t>(most > 0 ? (n * kBarWidth + most - 1) / most : 0);
        text +=
            FormatText("  %6lld - %6lld | %-40s %6lld%s\n", static_cast<long long>(from),
                       static_cast<long long>(std::max(from, to)), std::string(bar, '#').c_str(),
                       static_cast<long long>(n), b == marked ? "  <- threshold" : "");
    }
    return text;
}

std::string AnalysisReport(const SignalAnalysis& a) {
    std::string t;
    t += FormatText("Length:          %.1f s\n", a.seconds);
    t += FormatText("DC offset:       left %d, right %d (median sample)\n", a.channels[0].dc,
                    a.channels[1].dc);
    t += FormatText("Noise:           left %.1f, right %.1f rms in the quietest stretches\n",
                    a.channels[0].noiseRms, a.channels[1].noiseRms);
    // A hum frequency of 0 means that none was found; the amplitude is then not printed.
    t += a.humHz > 0 ? FormatText("Mains hum:       %.0f Hz, %.0f peak\n", a.humHz, a.humAmplitude)
                     : std::string("Mains hum:       none that stands out\n");
    // Samples are summed over both channels, while clippedClicks is a separate count of clicks and
    // not part of that sum.
    const int64_t clipped = a.channels[0].clipped + a.channels[1].clipped;
    t += clipped == 0
             ? std::string("Clipping:        none\n")
             : FormatText("Clipping:        %lld samples at full scale, %lld clicks reach it\n",
                          static_cast<long long>(clipped), static_cast<long long>(a.clippedClicks));
    // The early return also leaves out the options line, so a report without pulses offers no
    // settings to use.
    if (!a.pulsesFound) {
        t += "No pulses found: " + a.noPulsesReason + ".\n";
        return t;
    }
    const ProposedSettings& p = a.proposal;
    // A median of 0 means no clicks stood out that way at all.
    auto height = [](double h) { return h > 0 ? FormatText("%.0f", h) : std::string("none"); };
    // The closing words follow the proposal's polarity, not a comparison of the two medians made
    // here.
    t += FormatText(
        "Polarity:        %lld clicks first swing up, %lld down; median height %s as they come, "
        "%s inverted: %s\n",
        static_cast<long long>(a.departures.up), static_cast<long long>(a.departures.down),
        height(a.positivePeak).c_str(), height(a.negativePeak).c_str(),
        p.inverted ? "they go negative" : "they go positive");
    t += FormatText("Noise ceiling:   %d above the baseline %d between the clicks\n",
                    a.noiseCeiling, a.baseline);
    t += FormatText(
        "Count rate:      about %.0f clicks in %.1f s, %.1f per minute (dead time corrected)\n",
        a.estimatedClicks, a.seconds, a.clicksPerMinute);
    t += "Pulse heights above the baseline:\n" + HeightHistogram(a);
    t += FormatText("Pulse width:     %.2f ms above half height (median)\n", a.halfHeightMs);
    t += FormatText("Ringing:         above the threshold for %.2f ms after a click begins\n",
                    a.ringingMs);
    t += FormatText(
        "Short gaps:      %lld under 5 ms between excursions above the threshold, "
        "%lld to a second click (close pairs)\n",
        static_cast<long long>(a.shortGaps), static_cast<long long>(a.doublets));
    t += FormatText(
        "Proposal:        polarity %s, DC offset %d, threshold %d, shape %s, dead time %s ms\n",
        p.inverted ? "inverted" : "normal", p.dcOffset, p.threshold,
        p.shape == PulseShape::Tone ? "tone" : "pulse", DeadTimeText(p).c_str());
    // The percentages compare heights above the baseline. With baseline 100, threshold 1100 and a
    // plateau from 600 to 1600 they are -50 % and +50 %. The threshold must differ from the
    // baseline, as their difference is the divisor. Hum is given as the reason just when no
    // plateau was found.
    t += a.plateauFound
             ? FormatText(
                   "Plateau:         thresholds %d to %d count alike (%+.0f %% / %+.0f %% "
                   "around the proposal)\n",
                   a.plateauLow, a.plateauHigh,
                   100.0 * (a.plateauLow - a.baseline) / (p.threshold - a.baseline) - 100.0,
                   100.0 * (a.plateauHigh - a.baseline) / (p.threshold - a.baseline) - 100.0)
         : a.overHum
             ? std::string(
                   "Plateau:         none over the hum (the lower the threshold, the more "
                   "clicks its troughs carry over it): the proposal counts nearest the clicks "
                   "without it; those its troughs keep under any threshold above its crests "
                   "are lost to every setting: take the hum away where it comes in\n")
             : std::string(
                   "Plateau:         none (clicks overlap or their heights spread): the "
                   "proposal is approximate\n");
    // Indented to continue the plateau entry above, and added whichever of its three texts was
    // chosen.
    if (a.fromShapes)
        t += "                 the proposal is the clicks' own shapes': a close second click told "
             "from ringing, with a shorter dead time, counting as randomly\n";
    const IntervalFindings& f = a.intervals;
    // DoubleCounts is asked first, so a recording that meets both tests is reported as double
    // counting and its lock to the mains is not mentioned.
    t += FormatText(
        "Interval test:   %lld of %lld intervals within 10 ms past the dead time, %.1f expected "
        "for random clicks (%+.1f sigma)%s\n",
        static_cast<long long>(f.shortObserved), static_cast<long long>(f.intervals),
        f.shortExpected, f.shortExcessSigma,
        f.DoubleCounts()  ? ": more than random clicks give (ringing counted twice, or bursts)"
        : f.MainsLocked() ? ": locked to the mains"
                          : ": as random as a tube's");
    t += FormatText(
        "Dispersion:      counts per second vary %.2f times their mean (Poisson: 1, "
        "+-%.2f)\n",
        a.dispersion, a.dispersionSpread);
    t += FormatText("With these:      %lld counts, %.1f per minute\n",
                    static_cast<long long>(a.counted), a.countedPerMinute);
    // deadTimeLoss is a fraction: 0.034 prints as 3.4 %.
    t += FormatText("Dead-time loss:  %.1f %% at that rate\n", 100.0 * a.deadTimeLoss);
    t += "options: " + ProposalOptions(p) + "\n";
    return t;
}

}  // namespace vx

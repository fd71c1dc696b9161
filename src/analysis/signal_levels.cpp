/*
 * Measures the levels, hum and noise that tell clicks from the quiet between them, in a raw stereo
 * byte stream and in the detector's single-channel view. MeasureStream takes each channel's median
 * and quiet noise first, since MeasureHum centres and clips by them; VoteFirstDeparture needs the
 * same levels and the hum. MeasureViewNoise works on the view and yields the baseline that
 * FindExcursions expects. Nearly all noise figures come from one path: 10 ms windows, the quiet
 * ones kept, their RMS pooled. No state is kept between calls.
 */
#include "analysis/signal_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/capture_format.h"

namespace vx {

namespace {

constexpr int64_t kWindowFrames = 110;  // 10 ms
constexpr int64_t kBridgeFrames = 8;
constexpr double kHumOverNoise = 10.0;

// No bounds check: `frame` must stay below the stream's size divided by kBlockAlign, which the
// callers ensure by counting whole blocks.
int16_t Sample(std::span<const uint8_t> stream, int64_t frame, int channel) {
    return ReadSample(stream.data() + frame * kBlockAlign + channel * 2);
}

// The median of 16-bit values, exactly, through a histogram of all of them.
template <typename Get>
int32_t Median16(int64_t count, Get get) {
    if (count <= 0) return 0;
    std::vector<int64_t> histogram(65536, 0);
    // The shift by 32768 maps -32768..32767 onto 0..65535, so `get` must not return anything
    // outside 16 bits.
    for (int64_t i = 0; i < count; ++i) ++histogram[static_cast<size_t>(get(i) + 32768)];
    int64_t seen = 0;
    for (size_t v = 0; v < histogram.size(); ++v) {
        seen += histogram[v];
        // An even count gives the lower of the two middle values: for 1, 2, 3, 4 `seen` reaches 2
        // at the value 2, and 2 * 2 >= 4 ends the search.
        if (2 * seen >= count) return static_cast<int32_t>(v) - 32768;
    }
    return 0;
}

// RMS about `centre` and the largest rise above it, per 10 ms window.
struct Window {
    double rms = 0.0;
    int32_t rise = 0;
};

// Frames after the last full window are left out: 250 frames give two windows, fewer than 110 give
// none. The rise starts at 0, so a window wholly below the centre reports 0.
template <typename Get>
std::vector<Window> Windows(int64_t count, int32_t centre, Get get) {
    std::vector<Window> windows;
    for (int64_t at = 0; at + kWindowFrames <= count; at += kWindowFrames) {
        double squares = 0.0;
        int32_t rise = 0;
        for (int64_t i = at; i < at + kWindowFrames; ++i) {
            const int32_t d = get(i) - centre;
            // Squared as double: a difference can reach 65535, whose square overflows 32 bits.
            squares += static_cast<double>(d) * d;
            rise = std::max(rise, d);
        }
        windows.push_back({std::sqrt(squares / kWindowFrames), rise});
    }
    return windows;
}

// The windows no click reaches: those about as quiet as the quietest fifth.
std::vector<Window> QuietWindows(std::vector<Window> windows) {
    if (windows.empty()) return windows;
    std::vector<double> rms;
    for (const Window& w : windows) rms.push_back(w.rms);
    const size_t fifth = rms.size() / 5;
    std::nth_element(rms.begin(), rms.begin() + static_cast<std::ptrdiff_t>(fifth), rms.end());
    // Of 100 windows this takes the 21st quietest; at an RMS of 10 those up to 15.5 stay. That
    // window itself passes, so a non-empty input never comes back empty. The 0.5 leaves some room
    // when the quietest windows are digital silence.
    const double limit = 1.5 * rms[fifth] + 0.5;
    std::erase_if(windows, [limit](const Window& w) { return w.rms > limit; });
    return windows;
}

double QuietRms(const std::vector<Window>& quiet) {
    if (quiet.empty()) return 0.0;
    double squares = 0.0;
    for (const Window& w : quiet) squares += w.rms * w.rms;
    // The windows are equally long, so the mean of their squares gives the RMS over all their
    // frames.
    return std::sqrt(squares / static_cast<double>(quiet.size()));
}

// Goertzel's single-frequency amplitude of `x`.
double Amplitude(const std::vector<float>& x, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kSampleRate;
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s0 = v + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    // Rounding can push the power slightly below zero, hence the floor before the root. The factor
    // 2 / N turns the sum into a sine's peak amplitude; `x` must not be empty.
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(x.size());
}

// The view about `baseline` with the hum at `hz` and its next two harmonics fitted (least
// squares, the clicks cut down to `clip` first so they do not pull the fit) and taken out, half
// a second at a time: the mains wanders by a tenth of a hertz, a minute would lose its phase.
std::vector<double> WithoutHum(std::span<const int16_t> view, int32_t baseline, double hz,
                               double clip) {
    // The view holds 1102 frames of each 0.1 s block.
    constexpr double kViewRate = 11020.0;
    constexpr size_t kStretch = 5510;
    std::vector<double> rest(view.size());
    for (size_t i = 0; i < view.size(); ++i) rest[i] = static_cast<double>(view[i] - baseline);
    for (size_t from = 0; from < rest.size(); from += kStretch) {
        const size_t to = std::min(rest.size(), from + kStretch);
        // A last stretch under a quarter of a second is too short to fit and keeps its hum.
        if (to - from < kStretch / 2) break;
        for (int harmonic = 1; harmonic <= 3; ++harmonic) {
            const double w = 2.0 * std::numbers::pi * hz * harmonic / kViewRate;
            double s = 0.0, co = 0.0;
            for (size_t i = from; i < to; ++i) {
                // Only the fit sees the clipped value; the sine is subtracted from the full one,
                // so clicks keep their height.
                const double v = std::clamp(rest[i], -clip, clip);
                s += v * std::sin(w * static_cast<double>(i));
                co += v * std::cos(w * static_cast<double>(i));
            }
            // A full stretch holds whole periods, 25 at 50 Hz and 30 at 60 Hz, so sine, cosine and
            // harmonics do not mix and twice the mean product is the least-squares coefficient. In
            // a shorter last stretch this holds only roughly.
            s *= 2.0 / static_cast<double>(to - from);
            co *= 2.0 / static_cast<double>(to - from);
            for (size_t i = from; i < to; ++i)
                rest[i] -= s * std::sin(w * static_cast<double>(i)) +
                           co * std::cos(w * static_cast<double>(i));
        }
    }
    return rest;
}

}  // namespace

ChannelLevels MeasureChannel(std::span<const uint8_t> stream, int channel) {
    ChannelLevels c;
    const int64_t frames = static_cast<int64_t>(stream.size()) / kBlockAlign;
    auto get = [&](int64_t i) -> int32_t { return Sample(stream, i, channel); };
    c.dc = Median16(frames, get);
    c.noiseRms = QuietRms(QuietWindows(Windows(frames, c.dc, get)));
    for (int64_t i = 0; i < frames; ++i) {
        const int32_t v = get(i);
        if (v >= 32767 || v <= -32768) ++c.clipped;
        c.largest = std::max(c.largest, std::abs(v - c.dc));
    }
    return c;
}

SampleRange ChannelRange(std::span<const uint8_t> stream, int channel) {
    // Starts inside out so that the first sample sets both ends; an empty stream is put back to
    // zeros below.
    SampleRange r{32767, -32768};
    const int64_t frames = static_cast<int64_t>(stream.size()) / kBlockAlign;
    for (int64_t i = 0; i < frames; ++i) {
        const int32_t v = Sample(stream, i, channel);
        r.lowest = std::min(r.lowest, v);
        r.highest = std::max(r.highest, v);
    }
    if (frames == 0) r = {};
    return r;
}

Hum MeasureHum(std::span<const uint8_t> stream, const ChannelLevels (&channels)[2]) {
    Hum hum;
    const int64_t frames = static_cast<int64_t>(stream.size()) / kBlockAlign;
    // A fifth of a second resolves 5 Hz, just enough to tell 50 and 60 Hz from the 55 Hz between
    // them.
    if (frames < kSampleRate / 5) return hum;
    std::vector<float> x(static_cast<size_t>(frames));
    for (int c = 0; c < 2; ++c) {
        // Clicks would spread over every frequency: cut them down to the noise's size first.
        const double clip = std::max(1.0, 4.0 * channels[c].noiseRms);
        // A hum is part of noiseRms and its crest is only 1.41 times its own RMS, so clipping at
        // four times leaves it whole.
        for (int64_t i = 0; i < frames; ++i)
            x[static_cast<size_t>(i)] = static_cast<float>(
                std::clamp(double(Sample(stream, i, c) - channels[c].dc), -clip, clip));
        // Frequencies between the mains ones tell how much any frequency holds.
        const double floorLevel =
            std::max({Amplitude(x, 41.0), Amplitude(x, 55.0), Amplitude(x, 69.0), 1.0});
        // With a floor of 3 a hum must exceed 12. The floor is the channel's own, while the
        // strongest hum over both channels and both frequencies wins.
        for (double hz : {50.0, 60.0}) {
            const double a = Amplitude(x, hz);
            if (a > 4.0 * floorLevel && a > hum.amplitude) hum = {hz, a};
        }
    }
    return hum;
}

ViewNoise MeasureViewNoise(std::span<const int16_t> view, const Hum& hum, bool quietWithoutHum) {
    ViewNoise n;
    const auto count = static_cast<int64_t>(view.size());
    auto get = [&](int64_t i) -> int32_t { return view[static_cast<size_t>(i)]; };
    n.baseline = Median16(count, get);
    const std::vector<Window> quiet = QuietWindows(Windows(count, n.baseline, get));
    int32_t highest = 0;
    for (const Window& w : quiet) highest = std::max(highest, w.rise);
    double rms = QuietRms(quiet);
    double crest = 0.0;
    if (hum.hz > 0 && count > 0) {
        const std::vector<double> rest = WithoutHum(view, n.baseline, hum.hz, 4.0 * rms + 1.0);
        auto restAt = [&](int64_t i) -> int32_t {
            return static_cast<int32_t>(std::lround(rest[static_cast<size_t>(i)]));
        };
        const std::vector<Window> restQuiet = QuietWindows(Windows(count, 0, restAt));
        rms = QuietRms(restQuiet);
        crest = hum.amplitude;
        // A hum many times the noise left without it makes a stretch holding a small click as
        // loud as any: then the quiet is told without the hum too.
        if (quietWithoutHum || crest >= kHumOverNoise * rms) {
            // The first `highest` came from windows with the hum in them; it starts over, as the
            // hum's crest is added separately below.
            highest = 0;
            for (const Window& w : restQuiet) highest = std::max(highest, w.rise);
            n.withoutHum.resize(view.size());
            for (size_t i = 0; i < view.size(); ++i)
                n.withoutHum[i] = static_cast<int16_t>(
                    std::clamp<long>(std::lround(rest[i]) + n.baseline, -32768L, 32767L));
        }
    }
    // Gaussian noise passes 5.5 sigma about once in fifty million frames.
    if (!n.withoutHum.empty()) {
        // With a highest rise of 20, an RMS of 5 and a crest of 100, 5.5 * 5 rounds up to 28: the
        // humless ceiling is 28 and the ceiling 128.
        n.humlessCeiling = std::max({highest, static_cast<int32_t>(std::ceil(5.5 * rms)), 4});
        n.ceiling = n.humlessCeiling + static_cast<int32_t>(std::ceil(crest));
    } else {
        // Here `highest` already includes any hum, so the crest joins only the Gaussian estimate:
        // an RMS of 5 and a crest of 30 give 58.
        n.ceiling = std::max({highest, static_cast<int32_t>(std::ceil(5.5 * rms + crest)), 4});
        n.humlessCeiling = n.ceiling;
    }
    return n;
}

std::vector<Excursion> FindExcursions(std::span<const int16_t> view, int32_t baseline,
                                      int32_t level) {
    std::vector<Excursion> out;
    const auto count = static_cast<int64_t>(view.size());
    for (int64_t i = 0; i < count; ++i) {
        const int32_t d = view[static_cast<size_t>(i)] - baseline;
        if (d <= level) continue;
        // Measured from the last frame above the level: after an end at 100, frame 108 extends the
        // run and 109 starts a new one.
        if (!out.empty() && i - out.back().end <= kBridgeFrames) {
            out.back().end = i;
            out.back().peak = std::max(out.back().peak, d);
        } else {
            out.push_back({i, i, d});
        }
    }
    return out;
}

bool MeasureStream(std::span<const uint8_t> stream, SignalAnalysis& a, int32_t& lowest,
                   int32_t& highest, Hum& hum) {
    const int64_t frames = static_cast<int64_t>(stream.size()) / kBlockAlign;
    a.seconds = static_cast<double>(frames) / kSampleRate;
    lowest = 0, highest = 0;
    for (int c = 0; c < 2; ++c) {
        a.channels[c] = MeasureChannel(stream, c);
        const SampleRange range = ChannelRange(stream, c);
        lowest = std::min(lowest, range.lowest);
        highest = std::max(highest, range.highest);
    }
    hum = MeasureHum(stream, a.channels);
    a.humHz = hum.hz;
    a.humAmplitude = hum.amplitude;
    // Levels and hum are filled in by now, so the caller has them even when this fails.
    if (frames < kSampleRate / 2) {
        a.noPulsesReason = "less than half a second of sound";
        return false;
    }
    return true;
}

DepartureVote VoteFirstDeparture(std::span<const uint8_t> stream,
                                 const ChannelLevels (&channels)[2], const Hum& hum) {
    DepartureVote vote;
    const int64_t frames = static_cast<int64_t>(stream.size()) / kBlockAlign;
    // A running mean over 5.8 ms keeps a click's first swing and takes most of a hum away.
    constexpr int64_t kMean = 64, kLookBack = 33, kQuiet = 110;
    for (int c = 0; c < 2; ++c) {
        std::vector<int32_t> h(static_cast<size_t>(frames));
        int64_t sum = 0;
        for (int64_t i = 0; i < frames; ++i) {
            // `sum` covers the last 64 frames, fewer at the start, and the result is stored 32
            // frames back so that the mean lies around its sample. The last 32 entries of `h`
            // therefore stay 0 and cast no vote.
            sum += Sample(stream, i, c);
            if (i >= kMean) sum -= Sample(stream, i - kMean, c);
            const int64_t n = std::min<int64_t>(i + 1, kMean);
            const int64_t centre = std::max<int64_t>(0, i - kMean / 2);
            h[static_cast<size_t>(centre)] =
                Sample(stream, centre, c) - static_cast<int32_t>(sum / n);
        }
        std::vector<int32_t> tops;
        for (int64_t at = 0; at + kQuiet <= frames; at += kQuiet) {
            int32_t top = 0;
            for (int64_t i = at; i < at + kQuiet; ++i)
                top = std::max(top, std::abs(h[static_cast<size_t>(i)]));
            tops.push_back(top);
        }
        if (tops.empty()) continue;
        // With a hum, the noise as the running mean leaves it: the hum it takes away is no
        // noise for a click to clear.
        auto filtered = [&](int64_t i) { return h[static_cast<size_t>(i)]; };
        const double noise = std::max(
            1.0, hum.hz > 0 ? std::min(channels[c].noiseRms,
                                       QuietRms(QuietWindows(Windows(frames, 0, filtered))))
                            : channels[c].noiseRms);
        std::vector<int32_t> loud;
        for (int32_t t : tops)
            if (t > 8.0 * noise) loud.push_back(t);
        if (loud.empty()) continue;
        std::nth_element(loud.begin(), loud.begin() + static_cast<std::ptrdiff_t>(loud.size() / 2),
                         loud.end());
        // Judged by the typical loud window: with noise 10 and a median of 1000, only swings above
        // 300 count as clicks.
        const double strong = std::max(8.0 * noise, 0.3 * loud[loud.size() / 2]);
        int64_t lastLoud = -kQuiet - 1;
        for (int64_t i = 0; i < frames; ++i) {
            const int32_t v = std::abs(h[static_cast<size_t>(i)]);
            if (v <= strong) continue;
            // Every loud frame moves `lastLoud`, so a ringing click votes once, and another click
            // within 110 frames of it adds no vote.
            const bool fresh = i - lastLoud > kQuiet;
            lastLoud = i;
            if (!fresh) continue;
            // Looks back up to 33 frames for the first swing past a quarter of this one. With
            // noise 10 and v = 400 the limit is 100, so a dip to -120 before the rise votes down.
            // The limit is below v, so frame i itself votes if nothing earlier does.
            const double weak = std::max(4.0 * noise, 0.25 * v);
            for (int64_t k = std::max<int64_t>(0, i - kLookBack); k <= i; ++k) {
                const int32_t s = h[static_cast<size_t>(k)];
                if (std::abs(s) <= weak) continue;
                (s > 0 ? vote.up : vote.down) += 1;
                break;
            }
        }
    }
    return vote;
}

}  // namespace vx

/*
 * Makes a test recording with a known number of clicks: draws the click times, sums the clicks'
 * sound into a mono buffer, adds crackle, then shapes it into 16-bit stereo with hum, offset and
 * noise for libsndfile to write. One generator seeded from the settings supplies the random draws
 * in sequence, so an added or removed draw changes what comes after it. Click times are drawn
 * first, so settings of height, hum or noise leave them where they are.
 */
#include "made_counter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace vx::test {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Intervals are exponential with a mean of 60 / cpm seconds: 2 s at 30 a minute.
std::vector<double> ClickTimes(const MadeCounter& c, std::mt19937_64& rng) {
    std::exponential_distribution<double> interval(c.cpm / 60.0);
    std::vector<double> times;
    double t = 0.05 + interval(rng);
    int n = 0;
    while (c.cpm > 0 && t < c.seconds - 0.1) {
        times.push_back(t);
        // n counts drawn clicks, not the added seconds: with closePairEvery 20, the 20th, 40th and
        // so on get a second, which minGapMs does not hold back.
        if (c.closePairMs > 0 && ++n % c.closePairEvery == 0 &&
            t + c.closePairMs * 1e-3 < c.seconds - 0.1)
            times.push_back(t + c.closePairMs * 1e-3);
        // Counting from the last time pushed, a close second included, keeps the list ascending. A
        // draw below minGapMs is raised to it, which brings the rate somewhat below cpm.
        t = times.back() + std::max(interval(rng), c.minGapMs * 1e-3);
    }
    return times;
}

// The click's sound `dt` seconds after it begins, in full-scale units before its height.
double ClickAt(const MadeCounter& c, double dt, double phase) {
    // Asked for before the click begins too: the first frame starts at or before t, and the bump's
    // copy is shifted back by bumpMs.
    if (dt < 0) return 0.0;
    if (c.kind == ClickKind::LinePulse) {
        double v = dt < c.pulseUs * 1e-6 ? 1.0 : 0.0;
        if (c.ringShare > 0 && dt >= c.pulseUs * 1e-6) {
            const double r = dt - c.pulseUs * 1e-6;
            // The decay reaches a tenth at ringMs and a thousandth at three times that, where it
            // is cut. With ringMs 0 this test fails first, so the division below is not reached.
            if (r < 3 * c.ringMs * 1e-3)
                v += -c.ringShare * std::sin(kTwoPi * c.ringHz * r) *
                     std::exp(-r / (c.ringMs * 1e-3 / std::log(10.0)));
        }
        return c.negative ? -v : v;
    }
    const double burst = c.burstMs * 1e-3;
    if (dt < burst) return std::sin(kTwoPi * c.burstHz * dt + phase);
    const double r = dt - burst;
    const double tau = c.burstRingMs * 1e-3 / std::log(10.0);
    if (r > 3 * c.burstRingMs * 1e-3) return 0.0;
    // The transducer is driven at its resonance and swings on at it, dying away.
    return c.burstRingShare * std::exp(-r / tau) * std::sin(kTwoPi * c.burstHz * dt + phase);
}

// Has to reach as far as ClickAt is nonzero, with the same factor of 3 as its cut-offs, or tails
// would be chopped. The default speaker burst takes 1.6 + 90 = 91.6 ms.
double ClickLength(const MadeCounter& c) {
    if (c.kind == ClickKind::LinePulse) return c.pulseUs * 1e-6 + 3 * c.ringMs * 1e-3 + 1e-3;
    return c.burstMs * 1e-3 + 3 * c.burstRingMs * 1e-3;
}

}  // namespace

int64_t WriteMadeCounter(const std::string& path, const MadeCounter& c) {
    std::mt19937_64 rng(c.seed);
    const std::vector<double> times = ClickTimes(c, rng);
    const auto frames = static_cast<int64_t>(c.seconds * c.sampleRate);
    std::vector<double> signal(static_cast<size_t>(frames), 0.0);
    std::uniform_real_distribution<double> anyPhase(0.0, kTwoPi);
    // Oversampled by 8 and averaged: a pulse shorter than a frame keeps its area.
    constexpr int kSub = 8;
    const double dt = 1.0 / c.sampleRate;
    std::normal_distribution<double> spread(0.0, c.heightSpread);
    for (double t : times) {
        const double phase = c.kind == ClickKind::SpeakerBurst ? anyPhase(rng) : 0.0;
        const double height = c.height * (c.heightSpread > 0 ? std::exp(spread(rng)) : 1.0);
        const auto first = static_cast<int64_t>(std::floor(t * c.sampleRate));
        const auto last =
            std::min(frames - 1, static_cast<int64_t>((t + ClickLength(c)) * c.sampleRate) + 1);
        for (int64_t i = first; i <= last; ++i) {
            double sum = 0;
            for (int s = 0; s < kSub; ++s) {
                const double at = (static_cast<double>(i) + (s + 0.5) / kSub) * dt - t;
                sum += ClickAt(c, at, phase);
                if (c.bumpMs > 0) sum += c.bumpShare * ClickAt(c, at - c.bumpMs * 1e-3, phase);
            }
            signal[static_cast<size_t>(i)] += height * sum / kSub;
        }
        // The loop above ends with the click itself, while its bump runs bumpMs longer. Starting
        // at last + 1 adds that tail without counting a frame twice.
        if (c.bumpMs > 0)
            for (int64_t i = last + 1;
                 i <= std::min(frames - 1,
                               last + static_cast<int64_t>(c.bumpMs * 1e-3 * c.sampleRate) + 1);
                 ++i)
                signal[static_cast<size_t>(i)] +=
                    height * c.bumpShare *
                    ClickAt(c, static_cast<double>(i) * dt - t - c.bumpMs * 1e-3, phase);
    }
    // Crackle: spikes of a frame or two, at random, the way a worn cable or a lossy codec's
    // bed of hiss sounds between the clicks.
    if (c.crackleRate > 0) {
        std::uniform_real_distribution<double> anyTime(0.0, c.seconds);
        std::uniform_real_distribution<double> anySize(-1.0, 1.0);
        const auto spikes = static_cast<int64_t>(c.crackleRate * c.seconds);
        for (int64_t k = 0; k < spikes; ++k) {
            const auto i = static_cast<size_t>(anyTime(rng) * c.sampleRate);
            if (i + 1 < signal.size()) {
                const double v = c.crackleShare * anySize(rng);
                signal[i] += v;
                signal[i + 1] -= 0.5 * v;
            }
        }
    }
    std::normal_distribution<double> noise(0.0, c.noiseShare);
    // Drawn even without hum, so turning the hum on leaves the noise as it was.
    const double humPhase = anyPhase(rng);
    std::vector<short> samples(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        const double common =
            c.dcOffset +
            c.humShare * std::sin(kTwoPi * c.humHz * static_cast<double>(i) * dt + humPhase);
        auto shaped = [&](double v) {
            // The gate is centred on the offset but gives a true 0: with an offset of 0.1 and a
            // gate of 0.02, 0.11 becomes 0 and 0.13 passes.
            if (std::abs(v - c.dcOffset) < c.gateShare) return 0.0;
            return std::clamp(v, -c.clipAt, c.clipAt);
        };
        const double left =
            shaped(signal[static_cast<size_t>(i)] + common + (c.noiseShare > 0 ? noise(rng) : 0.0));
        const double right =
            c.rightSilent ? shaped(c.dcOffset * 0.2 + (c.noiseShare > 0 ? noise(rng) * 0.5 : 0.0))
                          : shaped(signal[static_cast<size_t>(i)] + common +
                                   (c.noiseShare > 0 ? noise(rng) : 0.0));
        samples[static_cast<size_t>(2 * i)] =
            static_cast<short>(std::clamp(std::lround(left * 32767), -32768L, 32767L));
        samples[static_cast<size_t>(2 * i + 1)] =
            static_cast<short>(std::clamp(std::lround(right * 32767), -32768L, 32767L));
    }
    SF_INFO info{};
    info.samplerate = c.sampleRate;
    info.channels = 2;
    info.format = c.vorbis     ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                  : c.eightBit ? SF_FORMAT_WAV | SF_FORMAT_PCM_U8
                               : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return -1;
    // In pieces: libsndfile's Vorbis encoder does not take a minute of sound in one call.
    sf_count_t written = 0;
    while (written < frames) {
        const sf_count_t n = sf_writef_short(f, samples.data() + 2 * written,
                                             std::min<sf_count_t>(4096, frames - written));
        // Without this a failed write would loop forever; the short count then makes the result
        // -1.
        if (n <= 0) break;
        written += n;
    }
    sf_close(f);
    return written == frames ? static_cast<int64_t>(times.size()) : -1;
}

}  // namespace vx::test

/*
 * Rewrites a recording as if it had passed through other equipment: reads it whole as doubles,
 * changes level and polarity, gates it, adds hum and offset, resamples when asked, and writes it
 * in the wanted format. The order matters: the click height is measured after the gain, so hum and
 * gate keep their proportion to the clicks at whatever level. Failures come back as text, an empty
 * string meaning success.
 */
#include "recording_variants.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vx::test {

namespace {

// The median peak of the `clicks` loudest 10 ms stretches of the first channel.
double TypicalClickHeight(const std::vector<double>& samples, int channels, int rate,
                          int64_t clicks) {
    // 441 frames at 44100 Hz; at least one, or the loop below would not advance. A remainder
    // shorter than a window is left out.
    const auto window = static_cast<size_t>(std::max(1, rate / 100));
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    std::vector<double> peaks;
    for (size_t at = 0; at + window <= frames; at += window) {
        double peak = 0.0;
        for (size_t i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(samples[i * static_cast<size_t>(channels)]));
        peaks.push_back(peak);
    }
    if (peaks.empty()) return 0.0;
    std::sort(peaks.begin(), peaks.end(), std::greater<>());
    // Keeps the index in range: 100 clicks take the 51st loudest peak, 0 clicks the loudest, and
    // more clicks than windows the middle of them all.
    const auto loud = std::clamp<size_t>(static_cast<size_t>(clicks), 1, peaks.size());
    return peaks[loud / 2];
}

std::vector<double> Resampled(const std::vector<double>& in, int channels, int from, int to) {
    const size_t frames = in.size() / static_cast<size_t>(channels);
    // Rounded up so that the last part of a frame has room: 1001 frames from 44100 to 11025 Hz
    // make 250.25, so 251.
    const auto outFrames = static_cast<size_t>(std::ceil(static_cast<double>(frames) * to / from));
    std::vector<double> out(outFrames * static_cast<size_t>(channels));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    size_t done = 0;
    if (soxr_oneshot(from, to, static_cast<unsigned>(channels), in.data(), frames, nullptr,
                     out.data(), outFrames, &done, &io, &quality, nullptr))
        return {};
    out.resize(done * static_cast<size_t>(channels));
    return out;
}

}  // namespace

std::string WriteVariant(const std::string& from, const std::string& to, int64_t clicks,
                         const RecordingVariant& v) {
    SF_INFO info{};
    SNDFILE* in = sf_open(from.c_str(), SFM_READ, &info);
    if (!in) return "cannot read " + from + ": " + sf_strerror(nullptr);
    std::vector<double> x(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_double(in, x.data(), info.frames);
    sf_close(in);
    // The header may promise more frames than could be read; the rest would be zeros taken for
    // silence.
    x.resize(static_cast<size_t>(got * info.channels));

    const double gain = std::pow(10.0, v.gainDb / 20.0) * (v.flipped ? -1.0 : 1.0);
    for (double& s : x) s *= gain;
    // At -12 dB a click of 0.4 is measured as about 0.1, so a humShare of 0.12 adds hum of 0.012.
    const double height = TypicalClickHeight(x, info.channels, info.samplerate, clicks);
    const size_t frames = x.size() / static_cast<size_t>(info.channels);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / info.samplerate;
        const double hum = v.humShare * height * std::sin(2.0 * std::numbers::pi * 50.0 * t + 0.3);
        for (int c = 0; c < info.channels; ++c) {
            double& s = x[i * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
            // Gated before the hum goes in, so the silenced stretches still carry hum and offset.
            if (std::abs(s) < v.gateShare * height) s = 0.0;
            s += hum + v.dcShare;
        }
    }
    int rate = info.samplerate;
    if (v.sampleRate > 0 && v.sampleRate != rate) {
        x = Resampled(x, info.channels, rate, v.sampleRate);
        rate = v.sampleRate;
        if (x.empty()) return "cannot resample " + from;
    }

    SF_INFO outInfo{};
    outInfo.samplerate = rate;
    outInfo.channels = info.channels;
    outInfo.format = v.format == VariantFormat::Flac           ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                     : v.format == VariantFormat::WavUnsigned8 ? SF_FORMAT_WAV | SF_FORMAT_PCM_U8
                                                               : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(to.c_str(), SFM_WRITE, &outInfo);
    if (!out) return "cannot write " + to + ": " + sf_strerror(nullptr);
    // Past full scale the card clips; it does not wrap round.
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Counted again from x, as resampling changes the number of frames.
    const auto outFrames = static_cast<sf_count_t>(x.size() / static_cast<size_t>(info.channels));
    const sf_count_t written = sf_writef_double(out, x.data(), outFrames);
    sf_close(out);
    return written == outFrames ? std::string() : "short write to " + to;
}

}  // namespace vx::test

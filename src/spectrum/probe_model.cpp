/*
 * Synthesises a detector's signal one sample at a time. Fill starts the pulses that are due, with
 * energies from DrawEnergy and exponential waits from ScheduleNext, sums the shapes of those still
 * sounding, then adds hum and noise and rounds to 16-bit steps. The sample counter, the next start
 * and the active pulses carry over between calls, so consecutive pieces join up. One random
 * generator serves every draw, so adding or reordering draws changes the whole stream for a given
 * seed.
 */
#include "spectrum/probe_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

constexpr double kElectronKeV = 511.0;
constexpr double kFwhmPerSigma = 2.3548200450309493;
// CR-RC^4 has fallen under a millionth of its peak six shaping times after its start.
constexpr double kPulseLengthInShapings = 7.0;

// The most energy a photon can leave in one Compton scatter: about 477.4 keV for 661.7 keV.
double ComptonEdge(double e) {
    const double r = 2.0 * e / kElectronKeV;
    return e * r / (1.0 + r);
}

}  // namespace

double ModelFwhmKeV(const ProbeModel& model, double energyKeV) {
    return model.resolutionAt662 * 661.7 * std::sqrt(energyKeV / 661.7);
}

// model_ is declared before random_, so the seed is read from the member after the move. With the
// defaults a pulse lasts ceil(7 * 2.4) = 17 samples.
ProbeStream::ProbeStream(ProbeModel model) : model_(std::move(model)), random_(model_.seed) {
    pulseSamples_ = static_cast<int32_t>(
        std::ceil(kPulseLengthInShapings * model_.shapingSeconds * model_.sampleRate));
    nextStart_ = 0;
    ScheduleNext();
}

// The factor exp(4) scales the peak, at x = 1, to exactly 1, so a pulse's height is its peak
// value.
double ProbeStream::PulseValue(double t) const {
    if (t <= 0) return 0.0;
    const double x = t / (model_.shapingSeconds * model_.sampleRate);
    const double x2 = x * x;
    return x2 * x2 * std::exp(4.0 * (1.0 - x));
}

void ProbeStream::ScheduleNext() {
    if (model_.countRate <= 0) {
        nextStart_ = INFINITY;
        return;
    }
    // Exponential waits make Poisson times; the defaults average 48 samples. 1 - u is never zero,
    // which keeps the logarithm finite. The wait adds to the last start, not to the current
    // sample, so starts fall between samples.
    const double gap = -std::log(1.0 - uniform_(random_)) * model_.sampleRate / model_.countRate;
    nextStart_ += gap;
}

double ProbeStream::DrawEnergy() {
    const double fullScaleKeV = model_.keVPerFullScale;
    if (uniform_(random_) < model_.overflowShare)
        return fullScaleKeV * (1.05 + 0.95 * uniform_(random_));
    double total = 0;
    for (const ModelLine& l : model_.lines) total += l.weight;
    // Weights need not add up to 1. With 0.5, 0.3 and 0.2, a pick of 0.6 passes the first line,
    // becomes 0.1 and takes the second. The last line is the fallback should rounding leave a
    // remainder, so the list must not be empty.
    double pick = uniform_(random_) * total;
    const ModelLine* line = &model_.lines.back();
    for (const ModelLine& l : model_.lines) {
        if (pick < l.weight) {
            line = &l;
            break;
        }
        pick -= l.weight;
    }
    const double e = line->energyKeV;
    const double u = uniform_(random_);
    double centre = e;
    double widen = 1.0;
    if (u < line->peakShare) {
        centre = e;
    } else if (u < line->peakShare + line->backscatterShare) {
        // A photon scattered straight back keeps E minus the edge, about 184.3 keV for 661.7 keV.
        centre = e - ComptonEdge(e);
        widen = 2.0;
    } else {
        // Klein–Nishina's rise towards the edge, roughly: 1 + 2 (E/Ec)^2 by rejection.
        const double edge = ComptonEdge(e);
        for (;;) {
            const double x =
                model_.continuumFloorKeV + uniform_(random_) * (edge - model_.continuumFloorKeV);
            const double r = x / edge;
            // 3 is the curve's greatest value, reached at the edge, so a try there is always taken
            // and one far below it about one time in three.
            if (uniform_(random_) * 3.0 < 1.0 + 2.0 * r * r) {
                centre = x;
                break;
            }
        }
    }
    const double sigma = widen * ModelFwhmKeV(model_, centre) / kFwhmPerSigma;
    return std::max(1.0, centre + sigma * gauss_(random_));
}

void ProbeStream::Fill(std::span<float> out) {
    const double sign = model_.negative ? -1.0 : 1.0;
    const double humStep = 2.0 * std::numbers::pi * 50.0 / model_.sampleRate;
    for (float& sample : out) {
        const double n = static_cast<double>(made_);
        // A loop, since at high rates several pulses can start within one sample.
        while (nextStart_ <= n) {
            const double energy = DrawEnergy();
            const double height = energy / model_.keVPerFullScale;
            active_.push_back({nextStart_, height});
            if (keepPulses_) pulses_.push_back({nextStart_, energy, height});
            ++pulseCount_;
            ScheduleNext();
        }
        double v = 0;
        for (const Active& a : active_) v += a.height * PulseValue(n - a.start);
        std::erase_if(active_, [&](const Active& a) { return n - a.start > pulseSamples_; });
        // Computed from the sample's index rather than summed up, so the hum neither drifts nor
        // jumps between calls.
        const double phase = humStep * n;
        v = sign * v + model_.hum * (std::sin(phase) + std::sin(3.0 * phase) / 3.0) +
            model_.noise * gauss_(random_);
        // A 16-bit card: its steps and its full scale.
        v = std::clamp(std::round(v * 32767.0), -32768.0, 32767.0) / 32768.0;
        // A value of 1.2 is held at 32767 / 32768, about 0.99997, which is still over the pulse
        // processor's default clip level of 0.999.
        sample = static_cast<float>(v);
        ++made_;
    }
}

}  // namespace vx

#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace vx {

// One line of the modelled source: its photopeak, the Compton continuum below its edge and,
// for a line that has one, a backscatter hump; the shares are of this line's pulses.
struct ModelLine {
    double energyKeV = 0;
    double weight = 0;       // share of all pulses
    double peakShare = 0.4;  // photopeak
    double backscatterShare = 0.0;
};

// A scintillation probe on a sound input, as a test or a benchmark needs it: CR-RC^4 shaped
// pulses at Poisson times, heights proportional to energies drawn from the lines, with the
// crystal's resolution, white noise, mains hum, 16-bit steps and clipping at full scale.
struct ProbeModel {
    int32_t sampleRate = 48000;
    double countRate = 1000;        // pulses per second, all of them
    double shapingSeconds = 50e-6;  // CR-RC^4: the peak comes this long after the start
    bool negative = false;          // pulses go below the baseline
    double keVPerFullScale = 2614.5 / 0.8;
    double resolutionAt662 = 0.07;  // FWHM / E at 661.7 keV, going as 1/sqrt(E)
    double continuumFloorKeV = 100;
    double noise = 0.001;          // rms, of full scale
    double hum = 0.01;             // 50 Hz amplitude (a third of it again at 150 Hz)
    double overflowShare = 0.005;  // cosmic muons: heights past full scale
    std::vector<ModelLine> lines = {
        {661.7, 0.5, 0.35, 0.10}, {1460.8, 0.3, 0.40, 0.0}, {2614.5, 0.2, 0.45, 0.0}};
    uint32_t seed = 1;
};

// The FWHM in keV the model gives a line at `energyKeV`.
double ModelFwhmKeV(const ProbeModel& model, double energyKeV);

// One pulse the probe made: its start in samples from the stream's first, its energy and the
// height it was given (full-scale units, before noise and clipping).
struct ProbePulse {
    double startSample = 0;
    double energyKeV = 0;
    double height = 0;
};

// The stream, made piece by piece so that any length can be made in little memory.
class ProbeStream {
  public:
    explicit ProbeStream(ProbeModel model);

    // The next samples, in [-1, 1].
    void Fill(std::span<float> out);
    int64_t SamplesMade() const { return made_; }
    // Every pulse started so far, kept when `keepPulses` (the default).
    const std::vector<ProbePulse>& Pulses() const { return pulses_; }
    void KeepPulses(bool keep) { keepPulses_ = keep; }
    int64_t PulseCount() const { return pulseCount_; }
    // The number of samples a pulse lasts, and its value `t` samples after its start.
    int32_t PulseSamples() const { return pulseSamples_; }
    double PulseValue(double t) const;

  private:
    double DrawEnergy();
    void ScheduleNext();

    ProbeModel model_;
    std::mt19937_64 random_;
    std::normal_distribution<double> gauss_{0.0, 1.0};
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    int64_t made_ = 0;
    int64_t pulseCount_ = 0;
    double nextStart_ = 0;
    int32_t pulseSamples_ = 0;
    bool keepPulses_ = true;
    struct Active {
        double start;
        double height;
    };
    std::vector<Active> active_;
    std::vector<ProbePulse> pulses_;
};

}  // namespace vx

#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "spectrum/live_time.h"
#include "spectrum/pulse_shape.h"

namespace vx {

enum class ProbePolarity { Auto, Positive, Negative };

// Levels are in full-scale units (a sample of 1.0 is full scale) over the local baseline.
struct PulseSettings {
    int32_t sampleRate = 48000;
    double lowerLevel = 0.02;  // a pulse is a peak this far over its baseline
    double learnLower = 0.05;  // the shape is learnt from pulses between these two
    double learnUpper = 0.9;
    int32_t learnPulses = 500;
    double minCorrelation = 0.6;  // with the mean shape; under it a pulse is rejected
    // A pulse whose fit leaves more than this many times what a clean one of its height leaves
    // is two pulses too close to be told apart by their peaks (0: no such test).
    double maxResidual = 4.0;
    double clipLevel = 0.999;  // a sample this high is clipped
    int32_t channels = 4096;
    ProbePolarity polarity = ProbePolarity::Auto;
    // A shape learnt before (for instance by an earlier run); empty: learnt first.
    PulseTemplate shape;
};

// What became of the pulses since the spectrum began.
struct PulseTally {
    int64_t accepted = 0;
    int64_t pileUp = 0;      // another pulse within the window on either side
    int64_t badShape = 0;    // correlation under the threshold
    int64_t merged = 0;      // a residual of two pulses within one's rise
    int64_t clipped = 0;     // touched full scale
    int64_t outOfRange = 0;  // height under 0 or past the last channel
    int64_t Rejected() const { return pileUp + badShape + merged + clipped + outOfRange; }
    int64_t Total() const { return accepted + Rejected(); }
};

enum class PulseStage { FindingPolarity, LearningShape, Measuring };

// One pulse as it was judged, for a view of the last pulses.
struct JudgedPulse {
    double time = 0;  // in samples from the stream's start, at the peak
    double height = 0;
    double correlation = 0;
    bool accepted = false;
};

// Turns a stream of samples at the card's own rate into pulse heights and their spectrum:
// first the probe's polarity and mean pulse shape, then each pulse's height by a matched filter
// against that shape over its baseline just before it. A pulse is rejected when another is
// within the window (pile-up), when its shape does not match or when it is clipped. Live time
// is the time the accepted pulses stand for (see LiveTime), so accepted counts over live time
// estimate the probe's rate: every pulse over the lower level, those past full scale too.
// Blocks of any length, split anywhere, give the same result as the stream in one piece.
class PulseProcessor {
  public:
    explicit PulseProcessor(PulseSettings settings);

    void Feed(std::span<const float> samples);
    // The stream ended: the pulses still waiting for what follows them are judged.
    void Finish();

    PulseStage Stage() const { return stage_; }
    const PulseTemplate& Shape() const { return shape_; }
    const std::vector<uint64_t>& Counts() const { return counts_; }
    const PulseTally& Tally() const { return tally_; }
    // From the moment the shape was ready; in seconds.
    double RealSeconds() const;
    double LiveSeconds() const;
    // The waits between peaks the rate behind the live time was found from.
    int64_t RateGaps() const { return live_.Gaps(); }
    // The pile-up window W, in seconds: pulses closer than this are both rejected.
    double WindowSeconds() const { return window_ / settings_.sampleRate; }
    // The sample the spectrum began at (the shape ready), or -1 while it is learnt.
    int64_t StartSample() const { return start_; }
    int64_t SamplesSeen() const { return n_; }
    const PulseSettings& Settings() const { return settings_; }
    // The last pulses judged, oldest first (at most kKeptPulses).
    static constexpr size_t kKeptPulses = 64;
    const std::deque<JudgedPulse>& LastPulses() const { return last_; }
    // Empties the spectrum and restarts its times; the shape is kept.
    void ClearSpectrum();

  private:
    struct Candidate {
        int64_t peak;
        double time;
        double baseline;
        double top;
    };
    void Step(float x);
    void OnExtreme(bool peak, int64_t at, double value);
    void OnPeak(int64_t at, double value);
    bool ReadyToJudge(const Candidate& c) const;
    void Judge(const Candidate& c, std::optional<double> next);
    void Learn(const Candidate& c, double prevGap, double nextGap);
    void Measure(const Candidate& c, double prevGap, double nextGap);
    void BeginMeasuring();
    double At(int64_t i) const { return sign_ * ring_[static_cast<size_t>(i) & kRingMask]; }
    double RawAt(int64_t i) const { return ring_[static_cast<size_t>(i) & kRingMask]; }
    bool Clipped(int64_t from, int64_t to) const;
    int32_t Pre() const;
    int32_t Post() const;
    double Window() const;

    static constexpr size_t kRingSize = 1 << 15;
    static constexpr size_t kRingMask = kRingSize - 1;

    PulseSettings settings_;
    PulseStage stage_ = PulseStage::FindingPolarity;
    PulseTemplate shape_;
    std::optional<ShapeLearner> learner_;
    std::vector<float> ring_;
    int64_t n_ = 0;
    double sign_ = 1.0;
    double hysteresis_;
    int32_t baselineSamples_;
    int32_t learnPre_, learnPost_;
    double window_ = 0;
    // The polarity: the side of the skew (the pulses' side, at any rate) once enough pulses
    // passed the lower level around a slow mean.
    double slowMean_ = 0;
    double moments_[3] = {0, 0, 0};
    double noiseSum_ = 0;
    int32_t noiseCount_ = 0;
    double slowAlpha_;
    int32_t above_ = 0, below_ = 0;
    // The zigzag: the running extreme since the last turn, and which way it is going.
    bool rising_ = false;
    double extreme_ = 0;
    int64_t extremeAt_ = 0;
    std::deque<Candidate> waiting_;
    std::optional<double> lastTime_;
    int64_t start_ = -1;
    LiveTime live_;
    std::vector<uint64_t> counts_;
    PulseTally tally_;
    std::deque<JudgedPulse> last_;
};

}  // namespace vx

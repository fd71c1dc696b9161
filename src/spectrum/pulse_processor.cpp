/*
 * Finds pulses in a sample stream and sorts their heights into a spectrum. Each sample goes into a
 * ring and moves a zigzag whose confirmed peaks become waiting candidates; a candidate is judged
 * once enough is known of what follows it, then goes to learning or measuring by the current
 * stage. Stages only move forward: polarity, shape, measuring, with the earlier ones skipped when
 * the settings supply their results. Positions are absolute sample indices and all state lives in
 * the object, so block limits do not matter. Finish belongs after the last Feed.
 */
#include "spectrum/pulse_processor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vx {

namespace {

// The polarity is decided after half a second and this many excursions past the lower level.
constexpr int32_t kPolarityExtremes = 64;
// The longest pulse window a match takes (at 192 kHz, 2.6 ms).
constexpr int32_t kMaxWindow = 512;
// The shape is looked for over this much before and after a pulse's peak.
constexpr double kLearnPreSeconds = 100e-6;
constexpr double kLearnPostSeconds = 400e-6;
// The baseline is the mean of this much sound just before the pulse (at least 3 samples).
constexpr double kBaselineSeconds = 50e-6;
// At 48 kHz this is 48 samples: each new one moves the slow mean by 1/48 of its distance from it.
constexpr double kSlowMeanSeconds = 1e-3;
// The live time follows the rate over this much sound at a time.
constexpr double kLiveSegmentSeconds = 10;

int32_t SamplesOf(double seconds, int32_t rate, int32_t least) {
    return std::max(least, static_cast<int32_t>(std::ceil(seconds * rate)));
}

}  // namespace

// settings_ is declared first, so the other members are initialised from it and not from the moved
// parameter.
PulseProcessor::PulseProcessor(PulseSettings settings)
    : settings_(std::move(settings)),
      ring_(kRingSize, 0.0f),
      hysteresis_(settings_.lowerLevel * 0.5),
      baselineSamples_(SamplesOf(kBaselineSeconds, settings_.sampleRate, 3)),
      learnPre_(SamplesOf(kLearnPreSeconds, settings_.sampleRate, 3)),
      learnPost_(SamplesOf(kLearnPostSeconds, settings_.sampleRate, 6)),
      slowAlpha_(1.0 / (kSlowMeanSeconds * settings_.sampleRate)),
      counts_(static_cast<size_t>(std::max(1, settings_.channels)), 0) {
    if (settings_.polarity != ProbePolarity::Auto) {
        sign_ = settings_.polarity == ProbePolarity::Negative ? -1.0 : 1.0;
        stage_ = PulseStage::LearningShape;
    }
    // A ready shape overrides the polarity setting with its own sign, and the spectrum starts at
    // sample 0.
    if (settings_.shape.Ready()) {
        shape_ = settings_.shape;
        sign_ = shape_.negative ? -1.0 : 1.0;
        stage_ = PulseStage::Measuring;
        start_ = 0;
        window_ = baselineSamples_ + shape_.preSamples + shape_.postSamples + 1;
        live_.Begin(0, window_, kLiveSegmentSeconds * settings_.sampleRate);
    } else if (stage_ == PulseStage::LearningShape) {
        learner_.emplace(learnPre_, learnPost_);
    }
}

int32_t PulseProcessor::Pre() const {
    return stage_ == PulseStage::Measuring ? shape_.preSamples : learnPre_;
}

int32_t PulseProcessor::Post() const {
    return stage_ == PulseStage::Measuring ? shape_.postSamples : learnPost_;
}

// While learning at 48 kHz this is 3 + 5 + 20 + 1 = 29 samples. It changes when the learnt shape
// sets its own extent.
double PulseProcessor::Window() const {
    return stage_ == PulseStage::Measuring ? window_
                                           : baselineSamples_ + learnPre_ + learnPost_ + 1;
}

void PulseProcessor::Feed(std::span<const float> samples) {
    for (float x : samples) Step(x);
}

void PulseProcessor::Step(float x) {
    // The raw sample is stored and At() applies the sign on reading, so a polarity found later
    // also holds for samples already in the ring.
    ring_[static_cast<size_t>(n_) & kRingMask] = x;
    const double y = sign_ * x;
    if (stage_ == PulseStage::FindingPolarity) {
        slowMean_ += slowAlpha_ * (x - slowMean_);
        moments_[0] += x;
        moments_[1] += double(x) * x;
        moments_[2] += double(x) * x * x;
    }
    if (n_ == 0) {
        extreme_ = y;
        extremeAt_ = 0;
    } else if (rising_) {
        if (y > extreme_) {
            extreme_ = y;
            extremeAt_ = n_;
        } else if (y < extreme_ - hysteresis_) {
            // A top counts only after a fall of more than the hysteresis, half the lower level:
            // 0.01 by default. Smaller ripples make no peaks, and at least one sample after the
            // top is already in the ring.
            OnExtreme(true, extremeAt_, extreme_);
            rising_ = false;
            extreme_ = y;
            extremeAt_ = n_;
        }
    } else {
        if (y < extreme_) {
            extreme_ = y;
            extremeAt_ = n_;
        } else if (y > extreme_ + hysteresis_) {
            OnExtreme(false, extremeAt_, extreme_);
            rising_ = true;
            extreme_ = y;
            extremeAt_ = n_;
        }
    }
    ++n_;
    while (!waiting_.empty() && ReadyToJudge(waiting_.front())) {
        // A copy, because popping destroys the front. Judging may also empty the queue when
        // learning ends, so the loop looks at it afresh each time.
        const Candidate c = waiting_.front();
        waiting_.pop_front();
        Judge(c, waiting_.empty() ? std::nullopt : std::optional(waiting_.front().time));
    }
}

void PulseProcessor::OnExtreme(bool peak, int64_t at, double value) {
    if (stage_ == PulseStage::FindingPolarity) {
        const double off = value - slowMean_;
        // Excursions on both sides are counted, but only to tell when there is enough to decide
        // on; the skew picks the side.
        if (off > settings_.lowerLevel) ++above_;
        if (off < -settings_.lowerLevel) ++below_;
        if (above_ + below_ < kPolarityExtremes || n_ < settings_.sampleRate / 2) return;
        const auto samples = static_cast<double>(n_);
        const double m = moments_[0] / samples, m2 = moments_[1] / samples;
        const double m3 = moments_[2] / samples;
        // The third central moment, so a constant offset has no say. Nine samples of 0 and one of
        // -1 give -0.1 + 0.03 - 0.002 = -0.072: the pulses go down.
        sign_ = m3 - 3 * m * m2 + 2 * m * m * m < 0 ? -1.0 : 1.0;
        stage_ = PulseStage::LearningShape;
        learner_.emplace(learnPre_, learnPost_);
        // The zigzag starts again on the turned signal, from this sample.
        rising_ = false;
        extreme_ = sign_ * ring_[static_cast<size_t>(n_) & kRingMask];
        extremeAt_ = n_;
        return;
    }
    // Troughs matter only while the polarity is sought.
    if (peak) OnPeak(at, value);
}

void PulseProcessor::OnPeak(int64_t at, double value) {
    const int64_t from = at - Pre() - baselineSamples_;
    // The baseline would begin before the stream, or its samples have been overwritten in the
    // ring.
    if (from < 0 || n_ - from >= static_cast<int64_t>(kRingSize)) return;
    double sum = 0;
    for (int64_t i = from; i < at - Pre(); ++i) sum += At(i);
    // In learning at 48 kHz, a peak at 1000 takes its baseline from samples 992 to 994, ahead of
    // the pulse's rise.
    const double baseline = sum / baselineSamples_;
    // Peaks dropped here never wait, so they neither pile up with others nor enter the tally.
    if (value - baseline < settings_.lowerLevel) return;
    const double offset = PeakOffset(At(at - 1), At(at), At(at + 1));
    waiting_.push_back({at, static_cast<double>(at) + offset, baseline, value});
}

bool PulseProcessor::ReadyToJudge(const Candidate& c) const {
    const double w = Window();
    // The next peak is known, so only this pulse's own samples are still needed.
    if (waiting_.size() > 1) return n_ > c.peak + Post() + 1;
    // Another peak within the window may still be on its way up.
    if (rising_ && static_cast<double>(extremeAt_) - c.time < w &&
        n_ - c.peak < static_cast<int64_t>(kRingSize / 2))
        return false;
    // The time beyond the window lets a peak near its end fall far enough to be reported.
    return static_cast<double>(n_) > c.time + w + Post() + 2;
}

void PulseProcessor::Judge(const Candidate& c, std::optional<double> next) {
    const double prevGap = lastTime_ ? c.time - *lastTime_ : INFINITY;
    const double nextGap = next ? *next - c.time : INFINITY;
    // Set whatever the outcome, so a rejected pulse still spoils its neighbour. With a window of
    // 29 and peaks at 1000, 1020 and 1100, the first two are piled up and the third is clear. A
    // missing neighbour counts as infinitely far.
    lastTime_ = c.time;
    if (stage_ == PulseStage::LearningShape)
        Learn(c, prevGap, nextGap);
    else if (stage_ == PulseStage::Measuring)
        Measure(c, prevGap, nextGap);
}

// Works on the size of the raw sample, so either end of the scale counts whatever the polarity.
bool PulseProcessor::Clipped(int64_t from, int64_t to) const {
    for (int64_t i = from; i <= to; ++i)
        if (std::fabs(RawAt(i)) >= settings_.clipLevel) return true;
    return false;
}

void PulseProcessor::Learn(const Candidate& c, double prevGap, double nextGap) {
    const double w = Window();
    const double height = c.top - c.baseline;
    // Only lone pulses of middling height teach the shape: small ones are mostly noise, and a
    // neighbour would be averaged in.
    if (prevGap < w || nextGap < w || height < settings_.learnLower ||
        height > settings_.learnUpper)
        return;
    if (Clipped(c.peak - learnPre_ - baselineSamples_, c.peak + learnPost_)) return;
    // The learning window is long: hum would tilt it. Its baseline is the line from the mean
    // before it to the mean of its end, where the pulse is long over.
    double endSum = 0;
    for (int64_t i = c.peak + learnPost_ - baselineSamples_ + 1; i <= c.peak + learnPost_; ++i)
        endSum += At(i);
    const double endLevel = endSum / baselineSamples_;
    // The middles of the two averaged stretches. With a peak at 1000 and 3-sample means, they are
    // 993 and 1019, so the slope is taken over 26 samples.
    const double from = static_cast<double>(c.peak - learnPre_) - 0.5 * (baselineSamples_ + 1);
    const double to = static_cast<double>(c.peak + learnPost_) - 0.5 * (baselineSamples_ - 1);
    const double slope = (endLevel - c.baseline) / (to - from);
    std::vector<double> window;
    window.reserve(static_cast<size_t>(learnPre_ + learnPost_ + 1));
    for (int64_t i = c.peak - learnPre_; i <= c.peak + learnPost_; ++i)
        window.push_back(At(i) - c.baseline - slope * (static_cast<double>(i) - from));
    learner_->Add(window, c.time - static_cast<double>(c.peak));
    double var = 0;
    for (int64_t i = c.peak - learnPre_ - baselineSamples_; i < c.peak - learnPre_; ++i)
        var += (At(i) - c.baseline) * (At(i) - c.baseline);
    // Divided by one less than the number of samples, since their mean was taken from the same
    // samples.
    noiseSum_ += var / std::max(1, baselineSamples_ - 1);
    ++noiseCount_;
    // This ends the learning and destroys learner_, so nothing after it may use the learner.
    if (learner_->Count() >= settings_.learnPulses) BeginMeasuring();
}

// The order matters: the spread needs the finished shape and its noise, the learner must live
// until then, and the window must be set before ClearSpectrum hands it to the live time.
void PulseProcessor::BeginMeasuring() {
    shape_ = learner_->Finish(sign_ < 0);
    shape_.noiseVariance = noiseCount_ > 0 ? noiseSum_ / noiseCount_ : 0.0;
    shape_.spread = learner_->Spread(shape_, shape_.noiseVariance);
    learner_.reset();
    stage_ = PulseStage::Measuring;
    window_ = baselineSamples_ + shape_.preSamples + shape_.postSamples + 1;
    // What waits was found with the learning's window; the spectrum begins after it.
    waiting_.clear();
    ClearSpectrum();
}

// Waiting candidates, the last peak's time and the list of judged pulses are kept. Candidates from
// before the new start are skipped by Measure when their turn comes.
void PulseProcessor::ClearSpectrum() {
    start_ = n_;
    live_.Begin(static_cast<double>(n_), window_, kLiveSegmentSeconds * settings_.sampleRate);
    std::fill(counts_.begin(), counts_.end(), 0);
    tally_ = {};
}

// The tests run in a fixed order and the first to fail names the outcome, so a pulse enters the
// tally once. Pile-up and clipping come before the match, so those pulses are kept with a height
// of 0.
void PulseProcessor::Measure(const Candidate& c, double prevGap, double nextGap) {
    const double w = window_;
    if (c.time < static_cast<double>(start_)) return;
    JudgedPulse judged{c.time, 0, 0, false};
    const auto judge = [&](int64_t& outcome) {
        ++outcome;
        // Rejected pulses are reported as well, with their flag. The flag must therefore be set
        // before this runs.
        live_.Pulse(c.time, judged.accepted);
        last_.push_back(judged);
        if (last_.size() > kKeptPulses) last_.pop_front();
    };
    if (prevGap < w || nextGap < w) return judge(tally_.pileUp);
    const int32_t pre = shape_.preSamples, post = shape_.postSamples;
    if (Clipped(c.peak - pre - baselineSamples_, c.peak + post)) return judge(tally_.clipped);
    std::array<double, kMaxWindow> y{};
    const int32_t count = std::min<int32_t>(pre + post + 1, kMaxWindow);
    for (int32_t k = 0; k < count; ++k)
        y[static_cast<size_t>(k)] = At(c.peak - pre + k) - c.baseline;
    const ShapeMatch match =
        MatchShape(shape_, std::span(y.data(), static_cast<size_t>(count)), pre);
    const double height = match.height;
    judged.height = height;
    judged.correlation = match.correlation;
    if (match.correlation < settings_.minCorrelation) return judge(tally_.badShape);
    // Noise adds the same at any height, shape variation grows with its square. With 20 samples,
    // variance 1e-6, spread 1e-4 and height 0.5 this is 5.2e-4, and the default factor of 4 allows
    // 2.08e-3.
    const double expected = count * (shape_.noiseVariance + shape_.spread * height * height);
    if (settings_.maxResidual > 0 && expected > 0 &&
        match.residual > settings_.maxResidual * expected)
        return judge(tally_.merged);
    // Height 0.5 falls in channel 2048 of 4096, and 1.0 is already out of range. Rounding down
    // sends a slightly negative height to -1, where a plain cast would put it in channel 0.
    const double channel = std::floor(height * static_cast<double>(counts_.size()));
    if (channel < 0 || channel >= static_cast<double>(counts_.size()))
        return judge(tally_.outOfRange);
    ++counts_[static_cast<size_t>(channel)];
    judged.accepted = true;
    judge(tally_.accepted);
}

// Judges without waiting for more sound; the last candidate has no successor, so its following gap
// is infinite.
void PulseProcessor::Finish() {
    while (!waiting_.empty()) {
        const Candidate c = waiting_.front();
        waiting_.pop_front();
        Judge(c, waiting_.empty() ? std::nullopt : std::optional(waiting_.front().time));
    }
}

double PulseProcessor::RealSeconds() const {
    if (start_ < 0) return 0.0;
    return static_cast<double>(n_ - start_) / settings_.sampleRate;
}

double PulseProcessor::LiveSeconds() const {
    if (start_ < 0) return 0.0;
    const double now = static_cast<double>(n_);
    // Peaks from the oldest waiting candidate on have no outcome yet, so the live time is told
    // where the judged part ends.
    const double quiet = waiting_.empty() ? now : waiting_.front().time;
    return live_.Samples(now, quiet) / settings_.sampleRate;
}

}  // namespace vx

/*
 * Runs pulse processing on its own thread: Run reads sound from the source, copies it into a ring,
 * feeds the processor and adds a trend point at the end of each stretch, while View copies the
 * results out for the window. The mutex guards the processor, the trend, the ring and the ended
 * flag. Ring slots are absolute sample numbers modulo the ring's size, so a pulse's time leads
 * straight to its samples.
 */
#include "app/spectrum_worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vx {

namespace {

constexpr double kTraceBefore = 0.2e-3;
constexpr double kTraceAfter = 0.8e-3;
constexpr double kRecentSeconds = 0.05;

}  // namespace

SpectrumWorker::SpectrumWorker(std::unique_ptr<SampleSource> source, PulseSettings settings)
    : source_(std::move(source)),
      name_(source_->Name()),
      rate_(source_->SampleRate()),
      processor_([&] {
          // The source's own rate replaces whatever the caller put in the settings; source_ is
          // declared earlier than processor_, so it is already filled here.
          settings.sampleRate = source_->SampleRate();
          return settings;
      }()),
      stretches_(static_cast<int64_t>(kTrendSeconds * rate_)),
      recent_(static_cast<size_t>(std::max(64.0, kRecentSeconds * rate_)), 0.0f) {
    // Started in the body, once every member Run touches has been built.
    thread_ = std::thread([this] { Run(); });
}

SpectrumWorker::~SpectrumWorker() {
    // Run looks at the flag once per round, so the join may wait for a Read in progress or for the
    // nap after the end.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SpectrumWorker::Run() {
    std::vector<float> buffer(static_cast<size_t>(std::max(1, rate_ / 10)));
    while (!stop_) {
        // Off the lock: a view never waits for the sound.
        const size_t got = source_->Read(buffer);
        // Zero samples before the end only means none have come yet. After the end Finish runs
        // once, and the thread then idles until the destructor stops it.
        if (got == 0) {
            if (!source_->Ended()) continue;
            {
                std::lock_guard lock(mutex_);
                if (!ended_) processor_.Finish();
                ended_ = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < got; ++i)
            recent_[static_cast<size_t>(processor_.SamplesSeen() + static_cast<int64_t>(i)) %
                    recent_.size()] = buffer[i];
        // Each trend stretch ends on its sample, as the minutes of the outputs do.
        size_t at = 0;
        while (at < got) {
            // Cut at the stretch's end: with 4800 samples read and 1000 left in the stretch, 1000
            // are fed, the point is closed, and the other 3800 go to the next.
            const auto n = static_cast<size_t>(std::min<int64_t>(
                static_cast<int64_t>(got - at), stretches_.SamplesLeft(processor_)));
            processor_.Feed(std::span<const float>(buffer.data() + at, n));
            at += n;
            if (const auto s = stretches_.Close(processor_)) {
                trend_.push_back({s->number * kTrendSeconds, s->Cps()});
                if (trend_.size() > kTrendPoints) trend_.pop_front();
            }
        }
    }
}

SpectrumView SpectrumWorker::View() const {
    std::lock_guard lock(mutex_);
    SpectrumView v;
    v.stage = processor_.Stage();
    v.counts = processor_.Counts();
    v.realSeconds = processor_.RealSeconds();
    v.liveSeconds = processor_.LiveSeconds();
    v.tally = processor_.Tally();
    if (v.stage == PulseStage::Measuring) v.shape = processor_.Shape();
    v.lastPulses.assign(processor_.LastPulses().begin(), processor_.LastPulses().end());
    v.trend.assign(trend_.begin(), trend_.end());
    v.samplesSeen = processor_.SamplesSeen();
    // The newest pulse whose sound after it has come and is still in the ring.
    const auto size = static_cast<int64_t>(recent_.size());
    for (auto p = v.lastPulses.rbegin(); p != v.lastPulses.rend(); ++p) {
        // At 48000 samples per second a peak at 10000 gives 9990 to 10039, fifty samples, and a
        // lastTraceStart of -10.
        const auto from = static_cast<int64_t>(std::floor(p->time - kTraceBefore * rate_));
        const auto to = static_cast<int64_t>(std::ceil(p->time + kTraceAfter * rate_));
        // The tail of this pulse has not come yet, so an older one is tried.
        if (to >= v.samplesSeen) continue;
        if (from < 0 || v.samplesSeen - from > size) break;
        for (int64_t i = from; i <= to; ++i)
            v.lastTrace.push_back(recent_[static_cast<size_t>(i % size)]);
        v.lastTraceStart = static_cast<double>(from) - p->time;
        v.lastAccepted = p->accepted;
        break;
    }
    v.sampleRate = rate_;
    v.ended = ended_;
    v.lost = source_->Lost();
    return v;
}

void SpectrumWorker::Clear() {
    std::lock_guard lock(mutex_);
    // While the shape is learnt there is nothing to empty, and the spectrum's start is not set.
    if (processor_.Stage() != PulseStage::Measuring) return;
    processor_.ClearSpectrum();
    stretches_ = RateMinutes(static_cast<int64_t>(kTrendSeconds * rate_));
    trend_.clear();
}

}  // namespace vx

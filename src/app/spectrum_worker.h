#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/spectrum_source.h"
#include "spectrum/pulse_processor.h"
#include "spectrum/rate_minutes.h"

namespace vx {

// One point of the count-rate trend: accepted pulses over live time in a stretch of sound.
struct RatePoint {
    double endSeconds = 0;  // of sound since the spectrum began
    double cps = 0;
};

// What the Spectrum window draws, copied out of the processing in one go.
struct SpectrumView {
    PulseStage stage = PulseStage::FindingPolarity;
    std::vector<uint64_t> counts;
    double realSeconds = 0;
    double liveSeconds = 0;
    PulseTally tally;
    PulseTemplate shape;  // empty until learnt
    std::vector<JudgedPulse> lastPulses;
    std::vector<RatePoint> trend;
    // The sound around the last pulse judged, from 0.2 ms before its peak to 0.8 ms after, and
    // what became of it; empty before the first.
    std::vector<float> lastTrace;
    double lastTraceStart = 0;  // in samples from the peak
    bool lastAccepted = false;
    int64_t samplesSeen = 0;
    int32_t sampleRate = 0;
    bool ended = false;  // a recording's end
    uint64_t lost = 0;
};

// The pulse processing of the Spectrum window on a thread of its own, never the GUI's: it reads
// the source, feeds the processor and keeps the trend; the window takes a copy (View) when it
// repaints. The processing holds the lock only for a tenth of a second's samples at a time.
class SpectrumWorker {
  public:
    // A trend point per `trendSeconds` of sound; the last `trendPoints` are kept (bounded:
    // memory stays flat however long it runs).
    static constexpr double kTrendSeconds = 10;
    static constexpr size_t kTrendPoints = 8640;  // a day

    SpectrumWorker(std::unique_ptr<SampleSource> source, PulseSettings settings);
    ~SpectrumWorker();
    SpectrumWorker(const SpectrumWorker&) = delete;
    SpectrumWorker& operator=(const SpectrumWorker&) = delete;

    SpectrumView View() const;
    // Empties the spectrum and its trend; the shape is kept.
    void Clear();
    const std::string& SourceName() const { return name_; }
    int32_t SampleRate() const { return rate_; }

  private:
    void Run();

    std::unique_ptr<SampleSource> source_;
    const std::string name_;
    const int32_t rate_;
    mutable std::mutex mutex_;
    PulseProcessor processor_;
    RateMinutes stretches_;
    std::deque<RatePoint> trend_;
    std::vector<float> recent_;  // the last samples, as a ring: the last pulse's view
    bool ended_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vx

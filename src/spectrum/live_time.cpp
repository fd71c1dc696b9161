#include "spectrum/live_time.h"

#include <algorithm>

namespace vx {

namespace {

// Past this many windows after a peak, whatever merged into it or around it no longer moves
// where the next peak is seen (nearer, at 10 000 cps the rate comes out 4 % low).
constexpr double kTailWindows = 1.5;

}  // namespace

void LiveTime::Begin(double start, double window, double segment) {
    window_ = window;
    segment_ = segment;
    tail_ = kTailWindows * window;
    tailFrom_ = start;
    coveredUntil_ = start;
    closed_ = 0;
    gaps_ = 0;
    open_ = LiveSegment{start};
}

void LiveTime::Pulse(double time, bool accepted) {
    CloseUntil(time, time);
    if (time > tailFrom_) {
        ++open_.gaps;
        ++gaps_;
        open_.waited += time - std::max(tailFrom_, open_.from);
    }
    tailFrom_ = time + tail_;
    if (accepted) ++open_.accepted;
    const double deadFrom = std::max(time - window_, coveredUntil_);
    open_.windows += std::max(0.0, time + window_ - deadFrom);
    coveredUntil_ = std::max(coveredUntil_, time + window_);
}

void LiveTime::CloseUntil(double time, double quiet) {
    while (segment_ > 0 && time >= open_.from + segment_) {
        const double end = open_.from + segment_;
        closed_ += Estimate(open_, end, quiet);
        open_ = LiveSegment{end};
    }
}

double LiveTime::Estimate(const LiveSegment& s, double end, double quiet) const {
    const double length = std::max(0.0, end - s.from);
    // The wait still open counts as far as the sound is known to hold no peak.
    const double waited =
        s.waited + std::max(0.0, std::min(end, quiet) - std::max(tailFrom_, s.from));
    if (s.gaps > 0)
        return std::clamp(static_cast<double>(s.accepted) * waited / static_cast<double>(s.gaps),
                          0.0, length);
    // No wait ended here (no pulse, or few close together): the time outside the windows.
    const double past = std::clamp(coveredUntil_ - end, 0.0, s.windows);
    return std::max(0.0, length - (s.windows - past));
}

double LiveTime::Samples(double now, double quiet) const {
    LiveTime upToNow = *this;
    upToNow.CloseUntil(now, quiet);
    return upToNow.closed_ + upToNow.Estimate(upToNow.open_, now, quiet);
}

}  // namespace vx

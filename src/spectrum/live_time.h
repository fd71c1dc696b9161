#pragma once

#include <cstdint>

namespace vx {

// The spectrum's live time: the time its accepted pulses stand for, so that they over it are the
// probe's rate. Real time less the windows around the peaks seen is not that at a high rate: two
// pulses within a sample or two make one peak, accepted where neither alone would have been, and
// smaller ones hide in a bigger one's fall. So the rate is found from the waits between peaks
// (from a little past a peak's window on, the wait for the next is that of Poisson pulses,
// whatever merged before) and the live time is the accepted pulses over it, segment by segment
// of sound so that a source moved in or out is followed. Times are in samples.
struct LiveSegment {
    double from = 0;       // its first sample
    int64_t accepted = 0;  // pulses that went into the spectrum
    int64_t gaps = 0;      // waits for the next peak that went on past the tail
    double waited = 0;     // the time those waits spent past the tail
    double windows = 0;    // the time within a peak's window (for a segment with no wait)
};

class LiveTime {
  public:
    // The spectrum begins at `start`; peaks closer than `window` spoil each other.
    void Begin(double start, double window, double segment);
    // Every peak judged, in the order of their times.
    void Pulse(double time, bool accepted);
    // Up to `now`, where peaks after `quiet` (<= now) may still be on their way.
    double Samples(double now, double quiet) const;
    // The waits the rate was found from: its relative standard error is one over their root.
    int64_t Gaps() const { return gaps_; }

  private:
    void CloseUntil(double time, double quiet);
    double Estimate(const LiveSegment& s, double end, double quiet) const;

    double window_ = 0;
    double segment_ = 0;
    double tail_ = 0;      // a wait counts from this long after a peak
    double tailFrom_ = 0;  // where the open wait began to count
    double coveredUntil_ = 0;
    double closed_ = 0;  // the live time of the segments before the open one
    int64_t gaps_ = 0;
    LiveSegment open_;
};

}  // namespace vx

#include "outputs/coincidence_figures.h"

#include "outputs/net_interval.h"

namespace vx {

CoincidenceFigures FiguresOf(const ChannelCounts& c, int32_t windowFrames) {
    CoincidenceFigures f;
    f.seconds = static_cast<double>(c.frames) / kSampleRate;
    // Per frame a right pulse has the chance R_R/11025 to fall in each of the 2k+1 frames
    // around a left one: over the stretch, (2k+1)·N_L·N_R / frames.
    if (c.frames > 0)
        f.expectedAccidentals = (2.0 * windowFrames + 1.0) * static_cast<double>(c.left) *
                                static_cast<double>(c.right) / static_cast<double>(c.frames);
    f.net = c.coincidences - c.delayed;
    const PoissonInterval i = NetInterval(c.coincidences, c.delayed);
    f.netLow = i.low;
    f.netHigh = i.high;
    return f;
}

CoincidenceRates PerHour(const ChannelCounts& c, int32_t windowFrames) {
    CoincidenceRates r;
    const CoincidenceFigures f = FiguresOf(c, windowFrames);
    if (f.seconds <= 0.0) return r;
    const double perHour = 3600.0 / f.seconds;
    r.left = static_cast<double>(c.left) * perHour;
    r.right = static_cast<double>(c.right) * perHour;
    r.coincidences = static_cast<double>(c.coincidences) * perHour;
    r.net = static_cast<double>(f.net) * perHour;
    r.netLow = f.netLow * perHour;
    r.netHigh = f.netHigh * perHour;
    return r;
}

}  // namespace vx

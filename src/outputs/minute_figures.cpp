/*
 * Derives a closed minute's rates and dose rates, with their bounds, from its count, its length in
 * blocks and its conversion factor.
 */
#include "outputs/minute_figures.h"

#include "outputs/poisson_interval.h"

namespace vx {

MinuteFigures FiguresOf(const MinuteClosed& e) {
    MinuteFigures f;
    // Taken from the raw count, since a scaled rate is no longer Poisson; the bounds are scaled
    // afterwards, doubled for a minute of 300 blocks.
    const PoissonInterval interval = GarwoodInterval(e.count);
    // A minute is 600 blocks: its count is its rate per minute.
    const double perMinute = e.blocks > 0 ? static_cast<double>(kBlocksPerMinute) / e.blocks : 1.0;
    // A factor of 0 or less becomes 1, which keeps the divisions below finite.
    const double factor = e.conversionFactor > 0 ? e.conversionFactor : 1;
    f.cpm = e.cpm;
    f.cpmLow = interval.low * perMinute;
    f.cpmHigh = interval.high * perMinute;
    f.cpmDeadTimeCorrected = DeadTimeCorrectedCpm(e.cpm, DetectorDeadTimeSeconds(e.deadFrames));
    f.usvH = f.cpm / factor;
    f.usvHLow = f.cpmLow / factor;
    f.usvHHigh = f.cpmHigh / factor;
    return f;
}

}  // namespace vx

// The whole chain on made probe streams: polarity and shape learnt, heights, the spectrum,
// a 2-point calibration and the peaks it gives against the model's lines.
#include <gtest/gtest.h>

#include <cmath>

#include "made_stream.h"
#include "spectrum/peak_search.h"

namespace vx {
namespace {

// One made stream: sample rate, pulse polarity, mean pulses per second, length and random seed.
struct SpectrumCase {
    int32_t rate;
    bool negative;
    double cps;
    double seconds;
    uint32_t seed;
};

// Returns the peak closest to `channel` among those less than `within` channels away, or null if
// there is none. The pointer goes into `peaks`, so the vector must outlive it.
const Peak* PeakNear(const std::vector<Peak>& peaks, double channel, double within) {
    const Peak* best = nullptr;
    for (const Peak& p : peaks)
        if (std::fabs(p.centroid - channel) < within &&
            (!best || std::fabs(p.centroid - channel) < std::fabs(best->centroid - channel)))
            best = &p;
    return best;
}

class ProbeSpectrum : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(ProbeSpectrum, CalibratedPeaksMatchTheModel) {
    const SpectrumCase c = GetParam();
    ProbeModel model;
    model.sampleRate = c.rate;
    model.negative = c.negative;
    model.countRate = c.cps;
    model.seed = c.seed;
    ProbeStream stream(model);
    // Nothing here reads the list of made pulses, which would grow to about 96,000 at 800 a second
    // for 120 s.
    stream.KeepPulses(false);
    PulseProcessor processor(test::SettingsFor(model));
    test::RunProbe(stream, processor, c.seconds);
    ASSERT_EQ(processor.Stage(), PulseStage::Measuring);
    EXPECT_EQ(processor.Shape().negative, c.negative);

    Spectrum spectrum;
    spectrum.counts = processor.Counts();
    const double channels = static_cast<double>(spectrum.counts.size());
    // A first guess at the scale, good enough to find the two end lines. If 1000 channels covered
    // 3000 keV, the 661.7 line would be looked for near channel 221.
    const double perChannel = model.keVPerFullScale / channels;
    const std::vector<Peak> found = FindPeaks(spectrum);
    // The two ends calibrate; the line between them is the check, and every FWHM.
    const Peak* cs = PeakNear(found, 661.7 / perChannel, 40);
    const Peak* tl = PeakNear(found, 2614.5 / perChannel, 80);
    ASSERT_TRUE(cs && tl) << found.size() << " peaks";
    std::string error;
    ASSERT_TRUE(FitCalibration({{cs->centroid, 661.7}, {tl->centroid, 2614.5}}, 1,
                               &spectrum.calibration, &error))
        << error;
    // Searched again because the first pass ran without a calibration; energies, widths in keV and
    // matched lines are checked on these peaks.
    const std::vector<Peak> peaks = FindPeaks(spectrum);
    for (double line : {661.7, 1460.8, 2614.5}) {
        const double at = ChannelAt(spectrum.calibration, line, channels);
        const Peak* p = PeakNear(peaks, at, 60);
        ASSERT_TRUE(p) << line << " keV";
        // Half a percent is about 7.3 keV at the 1460.8 line, which took no part in the fit. The
        // width may be off by 5 %.
        EXPECT_NEAR(p->energyKeV, line, 0.005 * line) << line << " keV";
        const double model_fwhm = ModelFwhmKeV(model, line);
        EXPECT_NEAR(p->fwhmKeV, model_fwhm, 0.05 * model_fwhm) << line << " keV";
        ASSERT_NE(p->line, nullptr) << line << " keV";
        EXPECT_DOUBLE_EQ(p->line->energyKeV, line);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ProbeSpectrum,
                         ::testing::Values(SpectrumCase{48000, false, 800, 120, 11},
                                           SpectrumCase{48000, true, 800, 120, 12},
                                           SpectrumCase{192000, false, 800, 120, 13},
                                           SpectrumCase{192000, true, 800, 120, 14}));

}  // namespace
}  // namespace vx
